// The rich-edit control in a real window: files in and out, appending, links clicked with the
// real pointer, protected text, and what failures say and leave behind.
#include "toolkit/rich_edit.h"

#include <grp.h>
#include <gspell/gspell.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "richtext/rtf_reader.h"
#include "tests/integration/rich_edit_window.h"
#include "tests/support/file_bytes.h"
#include "tests/support/full_disk.h"
#include "tests/support/main_loop.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/unprivileged.h"
#include "toolkit/document_file.h"
#include "toolkit/file_io.h"
#include "toolkit/gtk/rich_edit/rich_edit_buffer.h"

namespace fs = std::filesystem;
using tamlo::test::Get;
using tamlo::test::PumpUntil;
using tamlo::test::Put;
using toolkit::TMouseButton;
using toolkit::TRichEdit;

namespace {

void Pump() {
  tamlo::test::PumpPending();
}

// The condition is never met, so PumpUntil handles events for the whole time given and its false
// result is dropped. Used where there is nothing to wait for that a condition could name, such as
// the window manager placing a window.
void PumpFor(int milliseconds) {
  PumpUntil([] { return false; }, milliseconds);
}

// Gives the command's exit code, 0 being success. A program the shell cannot find comes back as
// 127, and -1 stands both for a shell ended by a signal and for one that could not be started,
// since the -1 std::system then returns does not count as an exit either.
int RunCommand(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The window, the control in it and access to its view and buffer come from the base class; what
// is added here is a folder for the test's files and ways to act as a user does, with the pointer
// and through the view's signals. Offsets passed to these helpers count characters in the buffer,
// where a line break is one character, while Text() gives it as \r\n.
class RichEditTest : public tamlo::test::RichEditWindow {
 protected:
  fs::path File(const std::string& name) const { return dir_ / name; }

  // Anything that works with screen positions calls this first: ScreenPoint reads where the window
  // is, and a point taken before the window has its place would be somewhere else by the time the
  // pointer gets there.
  void ShowWindow() {
    ASSERT_NO_FATAL_FAILURE(Show());
    PumpFor(300);  // the window manager places it
  }

  // The screen position of the middle of character `offset`.
  std::pair<int, int> ScreenPoint(int offset) {
    // The view must be realized by now, as it has no text window to ask for before that. The
    // offset counts characters and not bytes, so a string's size() serves as an offset only while
    // its text is ASCII.
    GtkTextIter iter;
    gtk_text_buffer_get_iter_at_offset(Buffer(), &iter, offset);
    GdkRectangle rect;
    gtk_text_view_get_iter_location(View(), &iter, &rect);
    int wx, wy, ox, oy;
    // Three steps from text to screen: the character's box is in buffer coordinates, which do not
    // change with scrolling; this call takes the scrolling off; the window's origin is then added.
    // A character at x 40 and 8 wide, not scrolled, in a text window at 100 on the screen gives 40
    // + 4 + 100 = 144.
    gtk_text_view_buffer_to_window_coords(View(), GTK_TEXT_WINDOW_TEXT, rect.x + rect.width / 2,
                                          rect.y + rect.height / 2, &wx, &wy);
    gdk_window_get_origin(gtk_text_view_get_window(View(), GTK_TEXT_WINDOW_TEXT), &ox, &oy);
    return {ox + wx, oy + wy};
  }

  // Takes screen coordinates, as ScreenPoint gives them. The real pointer is moved by another
  // program, so its motion events arrive through the display server some time after the command
  // has ended; the wait lets the view handle them before the caller presses a button or looks at
  // the cursor.
  void MovePointer(std::pair<int, int> point) {
    ASSERT_EQ(RunCommand("xdotool mousemove " + std::to_string(point.first) + " " +
                         std::to_string(point.second)),
              0);
    PumpFor(100);
  }

  // Whether the view shows a hint over character `offset` (the hint's text is what LinkAt
  // gives).
  bool HintShownAt(int offset) {
    GtkTextIter iter;
    gtk_text_buffer_get_iter_at_offset(Buffer(), &iter, offset);
    GdkRectangle rect;
    gtk_text_view_get_iter_location(View(), &iter, &rect);
    // Widget coordinates here, not those of the text window as in ScreenPoint, because the
    // query-tooltip signal passes its position relative to the widget. One pixel in from the
    // character's left edge keeps the point on this character and off the one before.
    int x, y;
    gtk_text_view_buffer_to_window_coords(View(), GTK_TEXT_WINDOW_WIDGET, rect.x + 1,
                                          rect.y + rect.height / 2, &x, &y);
    // Emitting the signal by hand asks the view's handlers directly, with no pointer to rest over
    // the text and no delay to sit out. The tooltip object is there for a handler to fill in, and
    // is released here; the answer is the signal's return value.
    GObject* tooltip = G_OBJECT(g_object_new(GTK_TYPE_TOOLTIP, nullptr));
    gboolean shown = FALSE;
    g_signal_emit_by_name(View(), "query-tooltip", x, y, FALSE, tooltip, &shown);
    g_object_unref(tooltip);
    return shown != FALSE;
  }

  // Types as the keyboard does: through the view's own editing signals.
  void Type(const std::string& text) {
    // The whole string goes in as one insertion. Tests that depend on typing key by key, such as
    // undoing by words, call this once for each character.
    g_signal_emit_by_name(View(), "insert-at-cursor", text.c_str());
    Pump();
  }
  void Backspace() {
    g_signal_emit_by_name(View(), "backspace");
    Pump();
  }
  void DeleteSelection() {
    // With a selection GTK deletes the selection and ignores the count; with none this would
    // delete the one character after the caret.
    g_signal_emit_by_name(View(), "delete-from-cursor", GTK_DELETE_CHARS, 1);
    Pump();
  }

  // Must stay declared before dir_, which refers to the path this object holds: members are set up
  // in the order they are declared, and the other way round Path() would be called on a folder
  // that is not there yet.
  tamlo::test::ScratchFolder folder_{"richedit"};
  const fs::path& dir_ = folder_.Path();
};

// One of each format the tests look for: bold, a colour from the table, protected text and an
// address in a paragraph of its own. The escape \'f1 is one byte of the ANSI code page and must
// come out as the two UTF-8 bytes of U+00F1. The last paragraph has no \par after it, so the text
// ends without a line break.
const char kFormattedRtf[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil MS Sans Serif;}}"
    "{\\colortbl ;\\red255\\green0\\blue0;}"
    "\\f0\\fs16 Plain {\\b bold} {\\cf1 red} {\\protect kept}\\par "
    "http://example.com/page\\par "
    "A\\'f1o}";

TEST_F(RichEditTest, LoadsEachKindOfFileAndWritesRtfThatReadsBackTheSame) {
  // Contents with zero bytes in them are built with a length, as a literal alone would end at the
  // first one: for the NUL in plain text that is 5 + 2 + 5 + 1 + 5 + 2 + 4 = 24. `text` is what
  // Text() must give, with \r\n for each break even where the file has a lone \n, as the
  // big-endian case does.
  struct Case {
    const char* name;
    std::string bytes, text;
  } cases[] = {
      {"rtf", kFormattedRtf, "Plain bold red kept\r\nhttp://example.com/page\r\nA\xC3\xB1o"},
      {"utf-8 with mark", "\xEF\xBB\xBFL\xC3\xADnea\r\nhttp://a.example/",
       "L\xC3\xADnea\r\nhttp://a.example/"},
      {"utf-16le", std::string("\xFF\xFEL\0\xED\0n\0\r\0\n\0x\0", 14), "L\xC3\xADn\r\nx"},
      {"utf-16be", std::string("\xFE\xFF\0L\0\xED\0n\0\n\0x", 12), "L\xC3\xADn\r\nx"},
      {"empty", "", ""},
      // A NUL character cannot stand in the view: the rest of the list must still show.
      {"nul in plain text", std::string("first\r\nhello\0world\r\nlast", 24),
       "first\r\nhello\xEF\xBF\xBDworld\r\nlast"},
      {"nul as a hex escape", "{\\rtf1\\ansi first\\par a\\'00b\\par last}",
       "first\r\na\xEF\xBF\xBD"
       "b\r\nlast"},
      {"nul as a unicode escape", "{\\rtf1\\ansi a\\u0?b}",
       "a\xEF\xBF\xBD"
       "b"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put(File("in.ini"), c.bytes);
    edit_->LoadFromFile(File("in.ini"));
    EXPECT_EQ(edit_->Text(), c.text);
    edit_->SaveToFile(File("out.ini"));
    std::string written = Get(File("out.ini"));
    EXPECT_TRUE(written.starts_with("{\\rtf")) << written;

    // A second control, because the first would not read back a file it has just written itself;
    // this one has to take its text from the bytes on the disk.
    auto again = std::make_unique<TRichEdit>();
    again->LoadFromFile(File("out.ini"));
    EXPECT_EQ(again->Text(), c.text);
    EXPECT_EQ(richtext::ReadRtf(written), richtext::ReadRtf(Get(File("out.ini"))));
  }
}

// GTK refuses a whole text for one byte that is not UTF-8, which would show an empty list (and
// the next write would save it): whatever way text comes in, each such byte shows as U+FFFD and
// everything around it stays, links included.
TEST_F(RichEditTest, BytesThatAreNotUtf8ShowAsReplacementsAndTheRestStays) {
  const std::string sequences[] = {
      "\xF4\x90\x80\x80",      // above U+10FFFF
      "\xFB\x9D\x9D\x9D\x9D",  // a five-byte form
      "\xC0\xAF",              // overlong
      "\xED\xA0\x80",          // a surrogate
      "\xE2\x82",              // cut short
      std::string(1, '\0'),
  };
  for (const std::string& bad : sequences) {
    SCOPED_TRACE(testing::PrintToString(bad));
    std::string shown;
    // One mark for each byte, not one for each sequence: the four bytes above U+10FFFF give four
    // marks. The count matters below, where the link's place is worked out from it.
    for (std::size_t i = 0; i < bad.size(); ++i) shown += "\xEF\xBF\xBD";
    edit_->SetText("first\r\nbad " + bad + " http://example.com/x\r\nlast");
    EXPECT_EQ(edit_->Text(), "first\r\nbad " + shown + " http://example.com/x\r\nlast");
    // "first" with its break is 6 characters, "bad " 4, then one mark for each bad byte and a
    // blank. For the two overlong bytes that makes 6 + 4 + 2 + 1 = 13, the "h" of the address.
    const int linkAt = 6 + 4 + static_cast<int>(bad.size()) + 1;
    EXPECT_EQ(edit_->LinkAt(linkAt), "http://example.com/x");

    edit_->Append("entry " + bad + "\r\nhttp://example.com/y");
    EXPECT_EQ(edit_->Text(), "first\r\nbad " + shown + " http://example.com/x\r\nlast\r\nentry " +
                                 shown + "\r\nhttp://example.com/y");
    // The third way in: the marks are characters of the list by now, so they are written as such
    // and a fresh control must read them back unchanged.
    edit_->SaveToFile(File("out.ini"));
    auto again = std::make_unique<TRichEdit>();
    again->LoadFromFile(File("out.ini"));
    EXPECT_EQ(again->Text(), edit_->Text());
  }
}

// A long list goes into the view a slice at a time, when the program is idle: whether none,
// some or all of it is in the view yet, an Append goes to the end of the whole list, and what
// is written and shown is the whole list with the entry.
TEST_F(RichEditTest, AnAppendWhileALongListIsStillGoingIntoTheViewGoesToItsEnd) {
  // Each line ends in \par, so the list ends with an empty paragraph. An Append fills that empty
  // line and leaves a new one after it, which is why the texts compared below are the list, the
  // entry and one more break.
  std::string file = "{\\rtf1\\ansi ", expected;
  for (int i = 0; i < 20000; ++i) {
    const std::string line =
        "entry " + std::to_string(i) + " http://example.com/" + std::to_string(i);
    file += line + "\\par ";
    expected += line + "\r\n";
  }
  file += "}";
  Put(File("long.ini"), file);
  const std::string entry = "18/12/2026: Added\r\nhttp://example.com/added";
  for (int idleMs : {0, 2005, 5000}) {  // none, some or all of it (it begins after 2 s)
    SCOPED_TRACE(idleMs);
    edit_->LoadFromFile(File("long.ini"));
    PumpFor(idleMs);
    edit_->Append(entry);
    edit_->SaveToFile(File("out.ini"));
    std::string written = expected + entry + "\r\n";
    // PlainText() separates paragraphs with \n alone, so the \r of every pair is taken out, one
    // each time round, until no pair is found.
    for (std::size_t at; (at = written.find("\r\n")) != std::string::npos;) written.erase(at, 1);
    EXPECT_EQ(richtext::ReadRtf(Get(File("out.ini"))).PlainText(), written);
    EXPECT_EQ(edit_->Text(), expected + entry + "\r\n");
    // "entry 0 h" is 9 characters, so offset 9 is the first "t" of the address. It shows that
    // appending at the end left the links at the start in place.
    EXPECT_EQ(edit_->LinkAt(static_cast<int>(std::string("entry 0 h").size())),
              "http://example.com/0");
  }
}

// A long list shown before it is in the view shows its first entries at once, loaded before
// the showing or while shown, and the rest goes in behind them. Until it is all there the view
// edits nothing; a key finds it all there, and edits the whole list.
TEST_F(RichEditTest, ALongListShownBeforeItIsInShowsItsStartAndTheRestFollows) {
  // Every entry is two paragraphs, the address and the date, and the last \par leaves an empty
  // line. The whole list is therefore 2 * 100000 + 1 lines, the count that tells below whether all
  // of it is in the view.
  constexpr int kEntries = 100000;
  std::string file = "{\\rtf1\\ansi ", expected;
  for (int i = 0; i < kEntries; ++i) {
    const std::string entry =
        "entry " + std::to_string(i) + " http://example.com/" + std::to_string(i);
    file += entry + "\\par 18/12/2026\\par ";
    expected += entry + "\r\n18/12/2026\r\n";
  }
  Put(File("long.ini"), file + "}");
  // Taken from the native widget and not through View(), which other tests call to have the list
  // put into the view. Here the point is to look at the view while part of the list is still
  // missing.
  auto* view = GTK_TEXT_VIEW(gtk_bin_get_child(GTK_BIN(edit_->NativeWidget())));
  auto lines = [&] { return gtk_text_buffer_get_line_count(gtk_text_view_get_buffer(view)); };
  // A whole key event and not the signal DeleteSelection() uses, because it is the arrival of a
  // key that must bring in the rest of the list before the key takes effect.
  auto typeDelete = [&] {
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // The event owns a reference to its window and gives it up in gdk_event_free, so one has to be
    // added for it here.
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(view))));
    event->key.keyval = GDK_KEY_Delete;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(view));
    // GTK looks key bindings up by the hardware code of the key as well as by its symbol. The code
    // differs between keymaps, so the display's own is asked for it.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), GDK_KEY_Delete,
                                          &keys, &count) &&
        count > 0)
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    // An event made by hand belongs to no device, whereas those GDK delivers do. The keyboard is
    // filled in so that code asking the event for its device gets an answer.
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gboolean handled = FALSE;
    g_signal_emit_by_name(view, "key-press-event", event, &handled);
    gdk_event_free(event);
  };
  // The order matters. The first round loads with the window still hidden and then shows it; it
  // stays open, and that is what lets the second round load into a view already on the screen.
  for (const bool loadedWhileShown : {false, true}) {
    SCOPED_TRACE(loadedWhileShown);
    edit_->LoadFromFile(File("long.ini"));
    if (!loadedWhileShown) {
      ASSERT_NO_FATAL_FAILURE(Show());
    }
    // Fatal, because the rest of the round is about a list that is partly in. Had it all gone in
    // already, the checks on the start and on editing would tell nothing.
    ASSERT_LT(lines(), 2 * kEntries + 1) << "all of it went in before the showing";
    GtkTextIter start, lineEnd;
    gtk_text_buffer_get_start_iter(gtk_text_view_get_buffer(view), &start);
    lineEnd = start;
    gtk_text_iter_forward_to_line_end(&lineEnd);
    gchar* first = gtk_text_iter_get_text(&start, &lineEnd);
    EXPECT_STREQ(first, "entry 0 http://example.com/0");
    g_free(first);
    EXPECT_FALSE(gtk_text_view_get_editable(view));
    if (loadedWhileShown) {
      typeDelete();
      EXPECT_EQ(lines(), 2 * kEntries + 1);
      EXPECT_TRUE(gtk_text_view_get_editable(view));
      // The caret is at 0 after a load, so Delete takes the "e" of "entry 0" and the line count
      // stays as it was. The comparison is made inside EXPECT_TRUE so that a failure does not
      // print two texts of 200000 lines each.
      EXPECT_TRUE(edit_->Text() == expected.substr(1)) << "the first character deleted";
    } else {
      // The view becoming editable is the sign that the last part is in, so the line count can be
      // checked right after it. The 60 seconds are a limit for slow machines.
      ASSERT_TRUE(PumpUntil([&] { return gtk_text_view_get_editable(view) != 0; }, 60000));
      EXPECT_EQ(lines(), 2 * kEntries + 1);
      EXPECT_EQ(edit_->SelStart(), 0);
      EXPECT_TRUE(edit_->Text() == expected);
    }
  }
}

// A list that goes in while its window is hidden stays out of the hidden view, which would
// lay out every line of it; the first showing shows the whole list, with what was done to it
// meanwhile, the caret where it was put.
TEST_F(RichEditTest, AListThatWentInWhileHiddenIsShownWholeAtTheFirstShowing) {
  constexpr int kEntries = 20000;
  std::string file = "{\\rtf1\\ansi ";
  for (int i = 0; i < kEntries; ++i)
    file += "entry " + std::to_string(i) + " http://example.com/" + std::to_string(i) + "\\par ";
  Put(File("long.ini"), file + "}");
  auto* view = GTK_TEXT_VIEW(gtk_bin_get_child(GTK_BIN(edit_->NativeWidget())));
  GtkTextBuffer* list = gtk_text_view_get_buffer(view);  // the control's own, before a load
  auto lastLine = [&] {
    GtkTextIter start, end;
    gtk_text_buffer_get_end_iter(list, &end);
    gtk_text_buffer_get_iter_at_line(list, &start, gtk_text_iter_get_line(&end) - 1);
    gchar* text = gtk_text_iter_get_text(&start, &end);
    std::string line = text;
    g_free(text);
    return line;
  };
  // `caret` is where the caret must be once the list is shown, with -1 standing for the end, as
  // the number of characters is not known here. Putting the caret at 1 << 30, far past the end,
  // must leave it at the end.
  struct Case {
    const char* name;
    std::function<void()> whileHidden;
    std::string lastLine;
    int caret;
  } cases[] = {
      {"nothing", [] {}, "entry 19999 http://example.com/19999\n", 0},
      {"an Append", [&] { edit_->Append("added http://example.com/added"); },
       "added http://example.com/added\n", 0},
      {"the caret put at the end", [&] { edit_->SetSelStart(1 << 30); },
       "entry 19999 http://example.com/19999\n", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The round before left the window shown with its list in the view. Hiding it and emptying the
    // control makes each round begin with a hidden view and nothing to show.
    gtk_widget_hide(window_);
    edit_->SetText("");
    const fs::path path = File(std::string(c.name) + ".ini");  // a file once read is kept
    fs::copy_file(File("long.ini"), path);
    edit_->LoadFromFile(path);
    // The list goes in from 2 s after it is read; the limit is no measure.
    ASSERT_TRUE(PumpUntil([&] { return gtk_text_buffer_get_line_count(list) > kEntries; }, 60000));
    // More than 20000 lines means all of them, as the empty last line makes 20001. The short wait
    // after that gives the control time to do whatever it does once the last part is in, before
    // its buffers are compared.
    PumpFor(100);
    EXPECT_NE(gtk_text_view_get_buffer(view), list) << "the hidden view holds the list";
    c.whileHidden();
    // Checked again because neither an Append nor a move of the caret may be a reason to hand the
    // list to a view that is still hidden.
    EXPECT_NE(gtk_text_view_get_buffer(view), list);
    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_EQ(gtk_text_view_get_buffer(view), list);
    EXPECT_TRUE(gtk_text_view_get_editable(view));
    EXPECT_EQ(lastLine(), c.lastLine);
    const int end = gtk_text_buffer_get_char_count(list);
    EXPECT_EQ(edit_->SelStart(), c.caret < 0 ? end : c.caret);
    if (c.caret < 0) {  // the view follows the caret, as it would have shown
      GtkAdjustment* scroll = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view));
      // GTK works out the heights of lines it has not yet drawn bit by bit when idle, so the
      // scrolling to a caret at the end of 20000 lines may come well after the showing.
      EXPECT_TRUE(PumpUntil([&] { return gtk_adjustment_get_value(scroll) > 0; }, 20000));
    }
  }
}

TEST_F(RichEditTest, FormatsSurviveTheTripThroughTheControl) {
  Put(File("in.ini"), kFormattedRtf);
  edit_->LoadFromFile(File("in.ini"));
  edit_->SaveToFile(File("out.ini"));
  // The two are compared as parsed documents: the writer is free to put the same formats in other
  // words, so the bytes need not match.
  richtext::Document expected = richtext::ReadRtf(kFormattedRtf);
  EXPECT_EQ(richtext::ReadRtf(Get(File("out.ini"))), expected);
}

TEST_F(RichEditTest, LoadingFindsTheLinksInEveryParagraph) {
  // The first address begins at 4 and is 19 characters long, so 22 is its last character and 23
  // the blank after it. That line is 27 characters with a break at 27, which puts the "w" of the
  // second address at 28.
  Put(File("in.ini"), "see http://one.example/ and\nwww.two.example, then\nnone here");
  edit_->LoadFromFile(File("in.ini"));
  EXPECT_EQ(edit_->LinkAt(4), "http://one.example/");
  EXPECT_EQ(edit_->LinkAt(22), "http://one.example/");
  EXPECT_EQ(edit_->LinkAt(23), "");
  EXPECT_EQ(edit_->LinkAt(28), "www.two.example");
  EXPECT_EQ(edit_->LinkAt(2), "");
}

TEST_F(RichEditTest, AppendFollowsTheLastLine) {
  const std::string entry = "18/12/2025: T\xC3\xADtulo\r\nhttp://example.com/\xC3\xB1";
  // The rule these cases pin down: an entry takes the last line if that is empty and leaves a new
  // empty line behind it; after a line with text it starts a line of its own and ends without a
  // break. A list that ended in a break still does, and one that did not still does not.
  struct Case {
    const char* name;
    std::string before, text, after;
  } cases[] = {
      {"empty document", "", entry, "18/12/2025: T\xC3\xADtulo\r\nhttp://example.com/\xC3\xB1\r\n"},
      {"last line with text", "first", entry,
       "first\r\n18/12/2025: T\xC3\xADtulo\r\nhttp://example.com/\xC3\xB1"},
      {"last line empty", "first\r\n", entry,
       "first\r\n18/12/2025: T\xC3\xADtulo\r\nhttp://example.com/\xC3\xB1\r\n"},
      {"lone line feeds", "a", "b\nc", "a\r\nb\r\nc"},
      {"non-ASCII last line", "a\xC3\xB1o",
       "d\xC3\xAD"
       "a",
       "a\xC3\xB1o\r\nd\xC3\xAD"
       "a"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    edit_->SetText(c.before);
    edit_->Append(c.text);
    EXPECT_EQ(edit_->Text(), c.after);
  }
  edit_->SetText("");
  edit_->Append(entry);
  // The title line is 12 + 6 = 18 characters, its accented letter counting as one although it
  // takes two bytes, and the break is the 19th. The address therefore begins at 19, and 24 is its
  // fifth character on from there.
  EXPECT_EQ(edit_->LinkAt(24), "http://example.com/\xC3\xB1");
}

TEST_F(RichEditTest, AnAppendedListIsWrittenAndReadBack) {
  edit_->SetText("");
  for (int i = 0; i < 50; ++i)
    edit_->Append("entry " + std::to_string(i) + "\r\nhttp://example.com/" + std::to_string(i));
  edit_->SaveToFile(File("list.ini"));
  std::string expected = edit_->Text();
  // Without this the control would still hold the list it has just written, and the load could
  // pass by leaving everything as it is.
  edit_->SetText("something else");
  edit_->LoadFromFile(File("list.ini"));
  EXPECT_EQ(edit_->Text(), expected);
  EXPECT_EQ(edit_->LinkAt(static_cast<int>(std::string("entry 0\n").size())),
            "http://example.com/0");
}

TEST_F(RichEditTest, TypingFindsLinksAgainInTheParagraphsItTouches) {
  edit_->SetText("first line\nlast");
  // The text is 15 characters, so this is its end. The blank typed next is at 15 and the address
  // begins at 16, which makes 17 its second character.
  edit_->SetSelStart(static_cast<int>(std::string("first line\nlast").size()));
  Type(" http://typed.example/x");
  EXPECT_EQ(edit_->LinkAt(17), "http://typed.example/x");
  Backspace();
  EXPECT_EQ(edit_->LinkAt(17), "http://typed.example/");
  edit_->SetSelStart(0);
  Type("www.front.example ");
  EXPECT_EQ(edit_->LinkAt(0), "www.front.example");
  edit_->SetSelection(3, 1);  // breaking the address ends the link
  Type(" ");
  EXPECT_EQ(edit_->LinkAt(0), "");
}

TEST_F(RichEditTest, ReleasingEitherButtonOverALinkReportsItsText) {
  edit_->SetText("Title line\nhttp://example.com/clicked and more");
  ShowWindow();
  int linkMiddle = static_cast<int>(std::string("Title line\nhttp://exam").size());
  int plainText = static_cast<int>(std::string("Title line\nhttp://example.com/clicked an").size());
  // `button` is the number the X server gives the button: 1 for the left and 3 for the right.
  // `expected` counts for nothing in the cases where no click is to be reported.
  struct Case {
    const char* name;
    int pressAt, releaseAt;
    const char* button;
    bool reported;
    TMouseButton expected;
  } cases[] = {
      {"left click", linkMiddle, linkMiddle, "1", true, TMouseButton::mbLeft},
      {"right click", linkMiddle, linkMiddle, "3", true, TMouseButton::mbRight},
      {"left drag off the link", linkMiddle, plainText, "1", false, TMouseButton::mbLeft},
      {"left click on plain text", 2, 2, "1", false, TMouseButton::mbLeft},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, TMouseButton>> clicks;
    // Set anew in each round, since it refers to that round's list of clicks.
    edit_->OnLinkClick = [&](toolkit::TObject* sender, const std::string& url, TMouseButton b) {
      EXPECT_EQ(sender, edit_.get());
      clicks.emplace_back(url, b);
    };
    MovePointer(ScreenPoint(c.pressAt));
    ASSERT_EQ(RunCommand(std::string("xdotool mousedown ") + c.button), 0);
    PumpFor(100);
    if (c.releaseAt != c.pressAt) MovePointer(ScreenPoint(c.releaseAt));
    ASSERT_EQ(RunCommand(std::string("xdotool mouseup ") + c.button), 0);
    // A report that must come may take up to 3 seconds and ends the wait at once. That none comes
    // can be told just by letting time pass, so those cases cost their full 400 ms.
    bool reported = PumpUntil([&] { return !clicks.empty(); }, c.reported ? 3000 : 400);
    EXPECT_EQ(reported, c.reported);
    if (c.reported && !clicks.empty()) {
      EXPECT_EQ(clicks.size(), 1u);
      EXPECT_EQ(clicks[0].first, "http://example.com/clicked");
      EXPECT_EQ(clicks[0].second, c.expected);
    }
    // The drag leaves text selected, and a press on selected text would begin to drag it instead
    // of clicking. Putting the caret at the start clears the selection for the next round.
    edit_->SetSelStart(0);
    Pump();
  }
}

TEST_F(RichEditTest, ThePointerOverALinkIsAHand) {
  edit_->SetText("plain http://example.com/");
  ShowWindow();
  GdkWindow* text = gtk_text_view_get_window(View(), GTK_TEXT_WINDOW_TEXT);
  // Reads the cursor set on the text window once the pointer has been moved and the view has had
  // time to react. The cursors are compared as pointers, so going back to the link must give the
  // very object it gave the first time.
  auto cursorAt = [&](int offset) {
    MovePointer(ScreenPoint(offset));
    PumpFor(150);
    return gdk_window_get_cursor(text);
  };
  GdkCursor* overLink = cursorAt(10);
  GdkCursor* overText = cursorAt(1);
  ASSERT_NE(overLink, nullptr);
  EXPECT_NE(overLink, overText);
  EXPECT_EQ(cursorAt(12), overLink);
}

TEST_F(RichEditTest, TheLinksAddressIsTheHintOverItWhenAsked) {
  edit_->SetText("plain http://example.com/");
  ShowWindow();
  auto hintAt = [&](int offset) { return HintShownAt(offset); };
  EXPECT_FALSE(hintAt(10));
  edit_->SetURLHint(true);
  EXPECT_TRUE(hintAt(10));
  EXPECT_FALSE(hintAt(2));
}

// The document "open [locked] open", the middle word protected.
class ProtectedTextTest : public RichEditTest {
 protected:
  // The base class comes first, as it sets up the control used here. The handler notes every range
  // it is asked about and answers with allow_, which a test can change at any time. A range is in
  // character offsets with its end not included, and an insertion is asked about as an empty
  // range.
  void SetUp() override {
    RichEditTest::SetUp();
    Put(File("p.ini"),
        "{\\rtf1\\ansi{\\fonttbl{\\f0 MS Sans Serif;}}\\f0 open {\\protect locked} open}");
    edit_->LoadFromFile(File("p.ini"));
    edit_->OnProtectChange = [this](toolkit::TObject*, int start, int end, bool& allow) {
      asked_.emplace_back(start, end);
      allow = allow_;
    };
  }
  bool allow_ = false;
  std::vector<std::pair<int, int>> asked_;
};

TEST_F(ProtectedTextTest, TheHandlerDecidesEveryEditOfProtectedText) {
  // In "open locked open" the protected word is at 5 to 10. Typing at 11, right after it, is asked
  // about, and typing at 5, right before it, is not. A deletion that touches it is asked about as
  // a whole: selecting 4 characters from 3 gives 3 to 7, open text included. With an empty `asked`
  // the edit goes through though the handler would refuse.
  struct Case {
    const char* name;
    int start, length;
    std::function<void()> edit;
    bool allow;
    std::vector<std::pair<int, int>> asked;
    std::string after;
  } cases[] = {
      {"typing inside, refused", 7, 0, [this] { Type("X"); }, false, {{7, 7}}, "open locked open"},
      {"typing inside, allowed", 7, 0, [this] { Type("X"); }, true, {{7, 7}}, "open loXcked open"},
      {"backspace into it, refused",
       6,
       0,
       [this] { Backspace(); },
       false,
       {{5, 6}},
       "open locked open"},
      {"deleting a selection over it, allowed",
       3,
       4,
       [this] { DeleteSelection(); },
       true,
       {{3, 7}},
       "opecked open"},
      {"typing right after it, refused",
       11,
       0,
       [this] { Type("X"); },
       false,
       {{11, 11}},
       "open locked open"},
      {"typing right before it", 5, 0, [this] { Type("X"); }, false, {}, "open Xlocked open"},
      {"typing in open text", 1, 0, [this] { Type("X"); }, false, {}, "oXpen locked open"},
      {"deleting open text", 13, 2, [this] { DeleteSelection(); }, false, {}, "open locked on"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    edit_->LoadFromFile(File("p.ini"));
    // Emptied after the load, so that what is compared is what the edit alone asked about.
    asked_.clear();
    allow_ = c.allow;
    edit_->SetSelection(c.start, c.length);
    c.edit();
    EXPECT_EQ(asked_, c.asked);
    EXPECT_EQ(edit_->Text(), c.after);
  }
}

TEST_F(ProtectedTextTest, ProtectionIsSetClearedAndWritten) {
  edit_->SetSelection(0, 4);
  edit_->SetSelectionProtected(true);
  edit_->SetSelection(5, 6);
  edit_->SetSelectionProtected(false);
  edit_->SaveToFile(File("out.ini"));
  richtext::Document written = richtext::ReadRtf(Get(File("out.ini")));
  ASSERT_EQ(written.paragraphs.size(), 1u);
  // Gathers the text of every protected run, so the result shows both changes at once: "open" was
  // protected, and "locked", freed, must be missing from it.
  std::string protectedText;
  for (auto& run : written.paragraphs[0].runs)
    if (run.format.protect) protectedText += run.text;
  EXPECT_EQ(protectedText, "open");

  // Cleared at the caret, what is typed there is free.
  edit_->SetSelStart(2);
  edit_->SetSelectionProtected(false);
  Type("Y");
  // Nothing has emptied the list of questions since the test began, so this covers more than the
  // typing: changing the protection of the word that was protected must not have asked either.
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(edit_->Text(), "opYen locked open");
}

using tamlo::test::MessageAsUnprivileged;

TEST_F(RichEditTest, FailedWritesNameTheFileAndTheReasonAndLeaveTheOldFile) {
  // A folder that can be listed and entered but not written to: creating a file in it is what must
  // fail. In the second case the folder is fine and it is the file that refuses.
  fs::create_directory(File("locked"));
  fs::permissions(File("locked"), fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  Put(File("readonly.ini"), "old list");
  fs::permissions(File("readonly.ini"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  edit_->SetText("new list http://example.com/");
  struct Case {
    fs::path path;
    std::string reason;
  } cases[] = {
      {File("locked/TamloWebBrowser.ini"), "Permission denied"},
      {File("readonly.ini"), "Permission denied"},
  };
  // The writes are tried without root's rights, because root passes permission checks like these
  // and both files would simply be written.
  for (auto& c : cases) {
    EXPECT_EQ(MessageAsUnprivileged([&] { edit_->SaveToFile(c.path); }),
              "Cannot create file \"" + c.path.string() + "\". " + c.reason);
  }
  EXPECT_EQ(Get(File("readonly.ini")), "old list");
  EXPECT_TRUE(fs::is_empty(File("locked")));
}

TEST_F(RichEditTest, AWriteThatFailsHalfWayLeavesTheOldFileWhole) {
  Put(File("list.ini"), kFormattedRtf);
  std::string old = kFormattedRtf;
  edit_->SetText("");
  // Each entry is at least 26 characters, so the list comes to more than 5000 bytes and is certain
  // to pass the limit of 2048 below part way through the write.
  for (int i = 0; i < 200; ++i) edit_->Append("entry http://example.com/" + std::to_string(i));
  std::string message =
      tamlo::test::MessageWithFileSizeLimit(2048, [&] { edit_->SaveToFile(File("list.ini")); });
  EXPECT_EQ(message, "Cannot write file \"" + File("list.ini").string() + "\". File too large");
  EXPECT_EQ(Get(File("list.ini")), old);
  // The list is the one thing in the folder: whatever the write had put down beside it before it
  // failed must be gone again.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(RichEditTest, AFailedLoadKeepsTheDocument) {
  edit_->SetText("RichEditURL1");
  // Caught by hand and not with EXPECT_THROW because the message is checked too; it has to name
  // the file and give the system's reason.
  try {
    edit_->LoadFromFile(File("missing.ini"));
    ADD_FAILURE() << "loaded a missing file";
  } catch (const toolkit::EFileError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + File("missing.ini").string() +
                                             "\". No such file or directory");
  }
  EXPECT_EQ(edit_->Text(), "RichEditURL1");
}

TEST_F(RichEditTest, SpellCheckingStartsWhenTheViewIsFirstShown) {
  edit_->SetSpellChecking(true);
  // gspell keeps one such object for each text view and returns the same one every time, so this
  // sees the settings the control made.
  GspellTextView* spell = gspell_text_view_get_from_gtk_text_view(View());
  EXPECT_FALSE(gspell_text_view_get_inline_spell_checking(spell)) << "not while hidden";
  ShowWindow();
  // Its dictionaries load on a worker thread; the limit is no measure.
  EXPECT_TRUE(PumpUntil([&] { return gspell_text_view_get_inline_spell_checking(spell); }, 20000));
  GspellTextBuffer* buffer = gspell_text_buffer_get_from_gtk_text_buffer(Buffer());
  EXPECT_NE(gspell_text_buffer_get_spell_checker(buffer), nullptr);
}

TEST_F(RichEditTest, TheTextAreaCarriesTheAccessibleName) {
  edit_->SetAccessibleName("Favourites");
  // The name is asked of the text view inside the native widget: that is where the keyboard focus
  // goes, and so what a screen reader announces.
  EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(View()))), "Favourites");
}

// A named link: "Page A here" pointing elsewhere, between plain text and a detected address.
const char kNamedLinkRtf[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil MS Sans Serif;}}\\f0\\fs16 "
    "See {\\field{\\*\\fldinst HYPERLINK \"http://127.0.0.1/a.html\" \\\\l \"top\"}"
    "{\\fldrslt {\\ul Page A here}}} or http://b.example/\\par next}";
constexpr int kInPageA = 6;  // "See Pa|ge A here"

// Gives what a reader of the file would find, so tests can compare content without depending on
// how the writer words it.
richtext::Document SavedDocument(TRichEdit& edit, const fs::path& file) {
  edit.SaveToFile(file);
  return richtext::ReadRtf(Get(file));
}

TEST_F(RichEditTest, ANamedLinkIsALinkToItsTargetAndIsWrittenBackAsTheSameField) {
  Put(File("list.ini"), kNamedLinkRtf);
  edit_->LoadFromFile(File("list.ini"));
  EXPECT_EQ(edit_->Text(), "See Page A here or http://b.example/\r\nnext");
  // "Page A here" is 11 characters from 4, so 14 is its last and 15 the blank after it; the plain
  // address begins at 19. The target is put together from the field's address and its \l part,
  // joined by "#".
  EXPECT_EQ(edit_->LinkAt(4), "http://127.0.0.1/a.html#top");
  EXPECT_EQ(edit_->LinkAt(14), "http://127.0.0.1/a.html#top");
  EXPECT_EQ(edit_->LinkAt(15), "");
  EXPECT_EQ(edit_->LinkAt(20), "http://b.example/");
  edit_->Append("added");  // what Add does, then the write
  const richtext::Document saved = SavedDocument(*edit_, File("out.ini"));
  ASSERT_EQ(saved.fields.size(), 1u);
  EXPECT_EQ(saved.fields[0].instruction, "HYPERLINK \"http://127.0.0.1/a.html\" \\l \"top\"");
  EXPECT_EQ(saved.paragraphs[0].runs[1].text, "Page A here");
  // The run's number counts fields from one: 1 means fields[0]. The run itself is the second of
  // its paragraph, after "See ".
  EXPECT_EQ(saved.paragraphs[0].runs[1].field, 1u);
  EXPECT_TRUE(saved.paragraphs[0].runs[1].format.underline);
}

// Read later, the document is the text as it is when the reading ends, a named link still
// its field.
TEST_F(RichEditTest, TheContentReadLaterIsTheTextAtTheEndOfTheReadingWithItsFields) {
  Put(File("list.ini"), kNamedLinkRtf);
  edit_->LoadFromFile(File("list.ini"));
  std::optional<richtext::Document> read;
  // The call returns before the document is there; it comes through the callback while the main
  // loop runs. `read` has to outlive the wait, and its having a value is how the test knows that
  // the reading is over.
  edit_->ReadContentLater([&](richtext::Document document) { read = std::move(document); });
  edit_->SetSelStart(0);
  Type("Now: ");  // while the reading is under way
  ASSERT_TRUE(PumpUntil([&] { return read.has_value(); }, 30000));
  EXPECT_EQ(read->PlainText(), "Now: See Page A here or http://b.example/\nnext");
  ASSERT_EQ(read->fields.size(), 1u);
  const auto& runs = read->paragraphs[0].runs;
  // The typing joins the plain text before the link, which leaves three runs: "Now: See ", the
  // link's text and the rest with the plain address.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].text, "Page A here");
  EXPECT_EQ(runs[1].field, 1u);
  EXPECT_EQ(read->fields[0].instruction, "HYPERLINK \"http://127.0.0.1/a.html\" \\l \"top\"");

  // Emptied so that the wait below ends with the new reading and not at once on the result of the
  // last.
  read.reset();
  edit_->SetText("one\r\ntwo");
  // A second request made while the first is under way takes its place: the first callback is
  // dropped without a call, and the second alone gets the document.
  edit_->ReadContentLater([&](richtext::Document) { ADD_FAILURE() << "replaced, not read"; });
  edit_->ReadContentLater([&](richtext::Document document) { read = std::move(document); });
  ASSERT_TRUE(PumpUntil([&] { return read.has_value(); }, 30000));
  EXPECT_EQ(read->PlainText(), "one\ntwo");
}

TEST_F(RichEditTest, EditingTheShownTextKeepsTheTargetAndDeletingItDeletesTheField) {
  Put(File("list.ini"), kNamedLinkRtf);
  edit_->LoadFromFile(File("list.ini"));
  edit_->SetSelStart(kInPageA);
  Type("XY");  // inside the shown text
  EXPECT_EQ(edit_->LinkAt(kInPageA + 1), "http://127.0.0.1/a.html#top");
  // "See PaXYge A here" is 17 characters, so the caret is right behind the link. Typing inside a
  // link makes it longer and typing at its end does not, so the "!" lands at 17 as plain text.
  edit_->SetSelStart(static_cast<int>(std::string("See PaXYge A here").size()));
  Type("!");  // after its end: plain text
  EXPECT_EQ(edit_->LinkAt(17), "");
  richtext::Document saved = SavedDocument(*edit_, File("out.ini"));
  ASSERT_EQ(saved.fields.size(), 1u);
  EXPECT_EQ(saved.paragraphs[0].runs[1].text, "PaXYge A here");
  EXPECT_EQ(saved.PlainText(), "See PaXYge A here! or http://b.example/\nnext");

  edit_->SetSelection(4, static_cast<int>(std::string("PaXYge A here").size()));
  DeleteSelection();
  saved = SavedDocument(*edit_, File("out.ini"));
  EXPECT_TRUE(saved.fields.empty());
  EXPECT_EQ(saved.PlainText(), "See ! or http://b.example/\nnext");
  // With its shown text gone the field must go too; left in the file, it would be a link with
  // nothing to click on.
  EXPECT_EQ(Get(File("out.ini")).find("fldinst"), std::string::npos);
}

TEST_F(RichEditTest, ClickingANamedLinkReportsItsTargetAndTheHintShowsIt) {
  Put(File("list.ini"), kNamedLinkRtf);
  edit_->LoadFromFile(File("list.ini"));
  edit_->SetURLHint(true);
  ShowWindow();
  std::vector<std::string> clicks;
  edit_->OnLinkClick = [&](toolkit::TObject*, const std::string& url, TMouseButton) {
    clicks.push_back(url);
  };
  MovePointer(ScreenPoint(kInPageA));
  ASSERT_EQ(RunCommand("xdotool click 1"), 0);
  ASSERT_TRUE(PumpUntil([&] { return !clicks.empty(); }));
  EXPECT_EQ(clicks[0], "http://127.0.0.1/a.html#top");
  EXPECT_TRUE(HintShownAt(kInPageA));
}

// The checker looks at the lines on the screen (and one either side); their addresses are
// marked before they are drawn.
TEST_F(RichEditTest, TheSpellCheckerLeavesLinksAlone) {
  Put(File("list.ini"), kNamedLinkRtf);
  edit_->LoadFromFile(File("list.ini"));
  ShowWindow();
  // gspell looks for a tag of exactly this name in the buffer's table and passes over the text
  // that carries it, so the control has to use the same name for its addresses.
  GtkTextTag* noCheck = gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(Buffer()),
                                                  "gtksourceview:context-classes:no-spell-check");
  ASSERT_NE(noCheck, nullptr);
  auto unchecked = [&](int offset) {
    GtkTextIter iter;
    gtk_text_buffer_get_iter_at_offset(Buffer(), &iter, offset);
    return gtk_text_iter_has_tag(&iter, noCheck) != FALSE;
  };
  EXPECT_FALSE(unchecked(1));
  EXPECT_TRUE(unchecked(kInPageA));
  EXPECT_TRUE(unchecked(25));  // in http://b.example/
  // The end of the last line, "next". The address typed there is new to the control, and it has to
  // be marked as it is typed, with no load to do it.
  edit_->SetSelStart(gtk_text_buffer_get_char_count(Buffer()));
  Type(" http://typed.example/");
  EXPECT_TRUE(unchecked(
      static_cast<int>(std::string("See Page A here or http://b.example/\nnext htt").size())));
  EXPECT_TRUE(unchecked(kInPageA)) << "marking addresses again keeps the named link unchecked";
}

// Undo and redo as the keys give them: typing and deleting by words, a paste and an Add as
// one step each, the text coming back with its formats and its named link.
TEST_F(RichEditTest, UndoTakesBackTypingByWordsAndRedoPutsItBack) {
  edit_->SetText("list");
  edit_->SetSelStart(4);
  for (const char c : std::string(" one two")) Type(std::string(1, c));
  EXPECT_EQ(edit_->Text(), "list one two");
  // A step is a word with the blank before it: the first undo takes away " two" and the second "
  // one". The text set by SetText is no step, so the third finds nothing to undo.
  ASSERT_TRUE(edit_->Undo());
  EXPECT_EQ(edit_->Text(), "list one");
  ASSERT_TRUE(edit_->Undo());
  EXPECT_EQ(edit_->Text(), "list");
  EXPECT_FALSE(edit_->Undo());
  ASSERT_TRUE(edit_->Redo());
  ASSERT_TRUE(edit_->Redo());
  EXPECT_EQ(edit_->Text(), "list one two");
  EXPECT_FALSE(edit_->Redo());
  EXPECT_EQ(edit_->SelStart(), 12);
}

TEST_F(RichEditTest, UndoTakesBackDeletingByWordsPastingAndAppending) {
  edit_->SetText("alpha beta");
  edit_->SetSelStart(10);
  for (int i = 0; i < 6; ++i) Backspace();  // "beta" and the blank
  EXPECT_EQ(edit_->Text(), "alph");
  // The sixth backspace went on into "alpha", which begins a step of its own. The first undo
  // therefore gives back just its "a", and the second the blank with "beta".
  ASSERT_TRUE(edit_->Undo());
  EXPECT_EQ(edit_->Text(), "alpha");
  ASSERT_TRUE(edit_->Undo());
  EXPECT_EQ(edit_->Text(), "alpha beta");

  edit_->SetSelStart(5);
  GtkClipboard* clipboard = gtk_widget_get_clipboard(GTK_WIDGET(View()), GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, " pasted http://p.example/", -1);
  g_signal_emit_by_name(View(), "paste-clipboard");
  // A paste asks the clipboard for its text and gets it later through the main loop, so the test
  // waits for the result. The address then begins at 13, after "alpha pasted ".
  ASSERT_TRUE(PumpUntil([&] { return edit_->Text() == "alpha pasted http://p.example/ beta"; }));
  EXPECT_EQ(edit_->LinkAt(15), "http://p.example/");
  ASSERT_TRUE(edit_->Undo());
  EXPECT_EQ(edit_->Text(), "alpha beta");
  EXPECT_EQ(edit_->LinkAt(6), "");

  edit_->Append("01/02/2026: Title\r\nhttp://added.example/");
  // The break before the entry, its title and its address are one step, so a single undo must
  // leave no empty line behind.
  ASSERT_TRUE(edit_->Undo());
  EXPECT_EQ(edit_->Text(), "alpha beta");
}

TEST_F(RichEditTest, UndoneDeletionsComeBackWithTheirFormatsAndFields) {
  Put(File("list.ini"), kNamedLinkRtf);
  edit_->LoadFromFile(File("list.ini"));
  const std::string before = Get(File("list.ini"));
  // Taken from the control before the deletion, so that the comparison after the undo is between
  // two documents the same writer made and any difference comes from the edit.
  const richtext::Document original = SavedDocument(*edit_, File("before.ini"));
  edit_->SetSelection(0, 20);  // "See Page A here or h"
  DeleteSelection();
  EXPECT_EQ(edit_->LinkAt(0), "");
  ASSERT_TRUE(edit_->Undo());
  EXPECT_EQ(edit_->LinkAt(kInPageA), "http://127.0.0.1/a.html#top");
  EXPECT_EQ(edit_->LinkAt(20), "http://b.example/");
  EXPECT_EQ(SavedDocument(*edit_, File("after.ini")), original);
  ASSERT_TRUE(edit_->Redo());
  EXPECT_EQ(edit_->Text(), "ttp://b.example/\r\nnext");
}

TEST_F(RichEditTest, TheKeysUndoAndRedo) {
  edit_->SetText("");
  ShowWindow();
  gtk_widget_grab_focus(GTK_WIDGET(View()));
  Type("word");
  // Sends a key straight to the view and tells whether it was taken. No hardware code is filled
  // in, so the control has to know these keys by their symbol and modifiers.
  auto press = [&](guint key, GdkModifierType modifiers) {
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(View()))));
    event->key.keyval = key;
    event->key.state = modifiers;
    gboolean handled = FALSE;
    g_signal_emit_by_name(View(), "key-press-event", event, &handled);
    gdk_event_free(event);
    Pump();
    return handled != FALSE;
  };
  EXPECT_TRUE(press(GDK_KEY_z, GDK_CONTROL_MASK));
  EXPECT_EQ(edit_->Text(), "");
  // With Shift held the symbol is the capital letter, as a keyboard would send it. A check for the
  // small "z" alone would miss this key.
  EXPECT_TRUE(press(GDK_KEY_Z, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)));
  EXPECT_EQ(edit_->Text(), "word");
  EXPECT_TRUE(press(GDK_KEY_z, GDK_CONTROL_MASK));
  EXPECT_TRUE(press(GDK_KEY_y, GDK_CONTROL_MASK));
  EXPECT_EQ(edit_->Text(), "word");
}

TEST_F(RichEditTest, LoadingADocumentForgetsWhatCameBefore) {
  edit_->SetText("");
  Type("typed");
  ASSERT_TRUE(edit_->CanUndo());
  Put(File("list.ini"), kNamedLinkRtf);
  edit_->LoadFromFile(File("list.ini"));
  EXPECT_FALSE(edit_->Undo());
  EXPECT_EQ(edit_->Text(), "See Page A here or http://b.example/\r\nnext");
}

// A list LibreOffice Writer saved (from lists-links-directions.html): bullets and numbers, a
// named link, a Hebrew paragraph marked left-to-right and one marked right-to-left.
fs::path LibreOfficeList() {
  return fs::path(TAMLO_RTF_FIXTURES) / "libreoffice" / "lists-links-directions.rtf";
}

TEST_F(RichEditTest, AParagraphShowsTheDirectionTheFileGivesIt) {
  edit_->LoadFromFile(LibreOfficeList().string());
  ShowWindow();
  const std::string text = edit_->Text();
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(Buffer(), &start, &end);
  // Read from the buffer itself, because the offsets used below have to count the direction marks
  // the control puts there; Text() leaves those out.
  gchar* raw = gtk_text_buffer_get_text(Buffer(), &start, &end, TRUE);
  const std::string shown(raw);  // what the view holds, marks included
  g_free(raw);
  auto lineStartX = [&](const std::string& paragraph) {
    const std::size_t at = shown.find(paragraph);
    EXPECT_NE(at, std::string::npos) << paragraph;
    GtkTextIter iter;
    // find() gives a place in bytes and the buffer wants one in characters. Each Hebrew letter is
    // two bytes long, so the byte count would point too far on.
    const auto offset = g_utf8_strlen(shown.data(), static_cast<gssize>(at));
    gtk_text_buffer_get_iter_at_offset(Buffer(), &iter, static_cast<int>(offset));
    GdkRectangle rect;
    gtk_text_view_get_iter_location(View(), &iter, &rect);
    return rect.x;
  };
  const int width = gtk_widget_get_allocated_width(GTK_WIDGET(View()));
  // Both paragraphs begin with the same Hebrew word, from which GTK by itself would take each as
  // right-to-left. That this one begins in the left half of the view shows that the file's
  // direction wins over the letters.
  EXPECT_LT(lineStartX("\u05E9\u05DC\u05D5\u05DD hello"), width / 2) << "marked left-to-right";
  EXPECT_GT(lineStartX("\u05E9\u05DC\u05D5\u05DD \u05E2"), width / 2) << "marked right-to-left";
  EXPECT_EQ(text.find("\u200E"), std::string::npos) << "the mark is the view's, not the text's";
}

TEST_F(RichEditTest, ListsAndParagraphFormatsAreWrittenBackAsTheyCame) {
  const richtext::Document read = richtext::ReadRtf(Get(LibreOfficeList()));
  edit_->LoadFromFile(LibreOfficeList().string());
  edit_->SetSelStart(0);
  Type("x");  // an edit, so the list is written from the view
  Backspace();
  const richtext::Document written = SavedDocument(*edit_, File("out.ini"));
  // The parts are compared one by one before the whole, so that a failure names the paragraph and
  // the part that differ, where the whole comparison would just say that something does.
  EXPECT_EQ(written.header, read.header);
  EXPECT_EQ(written.fields, read.fields);
  ASSERT_EQ(written.paragraphs.size(), read.paragraphs.size());
  for (std::size_t i = 0; i < read.paragraphs.size(); ++i) {
    EXPECT_EQ(written.paragraphs[i].runs, read.paragraphs[i].runs) << i;
    EXPECT_EQ(written.paragraphs[i].Format().words, read.paragraphs[i].Format().words) << i;
    EXPECT_EQ(written.paragraphs[i].Format().listText.rtf, read.paragraphs[i].Format().listText.rtf)
        << i;
    EXPECT_EQ(written.paragraphs[i].Format().direction, read.paragraphs[i].Format().direction) << i;
  }
  EXPECT_EQ(written, read);
  // Guards the comparisons above against passing on nothing: the list definitions really are in
  // the header, and the file has paragraphs that refer to them.
  EXPECT_FALSE(written.header.empty());
  EXPECT_NE(Get(File("out.ini")).find("\\ls1"), std::string::npos);
}

// A write after appends writes only the end of the file: the file is byte for byte what
// writing the whole list gives, whether the list was in the view yet or not, and after any
// other change the whole list is written.
TEST_F(RichEditTest, AWriteAfterAppendsGivesTheFileAWholeWriteGives) {
  std::string list = "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}";
  for (int i = 0; i < 300; ++i)
    list += "entry " + std::to_string(i) + " {\\b bold} {\\cf1 red}\\par http://e.example/" +
            std::to_string(i) + "\\par ";
  list += "}";
  // An accented letter, braces, which RTF needs escaped, and an address: text whose written form
  // differs from what is typed, so the end written by itself must be worded just as in a whole
  // write.
  const std::string entry = "18/12/2026: P\xC3\xA1gina {x}\r\nhttp://127.0.0.1:47831/start.html";
  struct Case {
    const char* name;
    std::function<void()> before;  // what happens between loading and appending
    int pauseMs = 0;               // between one write and the next append
  } cases[] = {
      {"not in the view yet", [] {}},
      {"in the view, with time between the writes", [this] { View(); }, 1000},
      {"in the view", [this] { View(); }},
      {"after typing",
       [this] {
         edit_->SetSelStart(3);
         Type("typed ");
       }},
      {"after typing after the end",
       [this] {
         edit_->SetSelStart(1 << 30);
         for (const char c : std::string("\nhttp://typed.example/")) Type(std::string(1, c));
       }},
      {"after undoing",
       [this] {
         edit_->Append("undone");
         edit_->Undo();
       }},
      {"after text made protected",
       [this] {
         edit_->SetSelection(0, 5);
         edit_->SetSelectionProtected(true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(File("list.ini"), list);
    edit_->LoadFromFile(File("list.ini"));
    edit_->SaveToFile(File("list.ini"));  // from here on, the file is the writer's own
    c.before();
    // Three rounds, so that an entry is also added to a file whose own end came from an append. In
    // the cases with an edit, it is the first round that has the edit to write.
    for (int add = 0; add < 3; ++add) {
      edit_->Append(entry + std::to_string(add));
      edit_->SaveToFile(File("list.ini"));
      edit_->LoadFromFile(File("list.ini"));
      // A control that has had no part in the appends. It reads the finished file and writes it
      // under another name, which gives the bytes of a whole write to compare with.
      TRichEdit whole;
      whole.SetText("something else first");
      whole.LoadFromFile(File("list.ini"));
      whole.SaveToFile(File("whole.ini"));  // another file: written whole
      EXPECT_EQ(Get(File("list.ini")), Get(File("whole.ini")));
      EXPECT_EQ(whole.Text(), edit_->Text());
      PumpFor(c.pauseMs);  // the next write's first part is made ready meanwhile
    }
  }
}

// Loading the file just written reads nothing and leaves the list as it is (its undo steps
// too); a file another program changed since is read again.
TEST_F(RichEditTest, TheFileJustWrittenIsNotReadAgainButAChangedOneIs) {
  edit_->SetText("first");
  edit_->Append("second");
  edit_->SaveToFile(File("list.ini"));
  edit_->LoadFromFile(File("list.ini"));
  // The undo step tells whether the file was read, as reading a document forgets the steps before
  // it. Here the step from the Append must still be there; after the other program's change it
  // must be gone.
  EXPECT_TRUE(edit_->CanUndo());
  EXPECT_EQ(edit_->Text(), "first\r\nsecond");

  Put(File("list.ini"), "{\\rtf1\\ansi changed\\par elsewhere}");
  edit_->LoadFromFile(File("list.ini"));
  EXPECT_FALSE(edit_->CanUndo());
  EXPECT_EQ(edit_->Text(), "changed\r\nelsewhere");

  // Another program's file of the same size, put in place by a rename.
  edit_->SaveToFile(File("list.ini"));
  Put(File("other.ini"), "{\\rtf1\\ansi changed\\par ELSEWHERE}");
  // The other file is made from the very bytes just written, with one word put in capitals. As
  // long as the writer ends its file with the brace and a line feed, both are the same size, so
  // the size alone cannot tell that the file changed.
  const std::string written = Get(File("list.ini"));
  Put(File("other.ini"), written.substr(0, written.rfind("elsewhere")) + "ELSEWHERE}\n");
  fs::rename(File("other.ini"), File("list.ini"));
  edit_->LoadFromFile(File("list.ini"));
  EXPECT_EQ(edit_->Text(), "changed\r\nELSEWHERE");
  edit_->Append("added");
  edit_->SaveToFile(File("list.ini"));
  // The append has to go to the end of the other program's version, and the write must not bring
  // back anything of the older one.
  EXPECT_EQ(richtext::ReadRtf(Get(File("list.ini"))).PlainText(), "changed\nELSEWHERE\nadded");
}

// Text typed after the end of the list goes after what another copy wrote to the file
// meanwhile; an undo of it, or typing in the middle, is an edit: the other copy's version is
// then kept beside the file.
TEST_F(RichEditTest, TextTypedAfterTheEndGoesAfterWhatAnotherCopyWroteMeanwhile) {
  const struct {
    const char* name;
    std::function<void()> type;
    const char* written;  // what the file then holds
    bool keptAside;
  } cases[] = {
      {"a line typed after the end",
       [this] {
         edit_->SetSelStart(1 << 30);
         for (const char c : std::string("\nhttp://mine.example/")) Type(std::string(1, c));
       },
       "first\nsecond\ntheirs\nhttp://mine.example/", false},
      {"typed after the end, then undone",
       [this] {
         edit_->SetSelStart(1 << 30);
         Type("\nhttp://mine.example/");
         ASSERT_TRUE(edit_->Undo());
       },
       "first\nsecond", true},
      {"typed in the middle",
       [this] {
         edit_->SetSelStart(5);
         Type(" mine");
       },
       "first mine\nsecond", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put(File("list.ini"), "{\\rtf1\\ansi first\\par second}");
    edit_->LoadFromFile(File("list.ini"));
    // Has the list put into the view, so that the typing is done there and on the whole list.
    View();
    c.type();
    Put(File("list.ini"), "{\\rtf1\\ansi first\\par second\\par theirs}");  // another copy
    bool keptAside = false;
    try {
      edit_->SaveToFile(File("list.ini"));
    } catch (const toolkit::EFileKeptAside& kept) {
      // Reaching this does not mean that the write failed: the exception reports where the other
      // version was put, and the checks below still expect the file to hold this copy's list. The
      // kept version is removed so that the next case finds a clean folder.
      keptAside = true;
      fs::remove(kept.KeptIn());
    }
    EXPECT_EQ(keptAside, c.keptAside);
    EXPECT_EQ(richtext::ReadRtf(Get(File("list.ini"))).PlainText(), c.written);
    // After the write the control must hold the same text as the file. In the first case that
    // includes "theirs", a line that was never typed or loaded here but came in with the write.
    std::string shown = edit_->Text();
    std::erase(shown, '\r');
    EXPECT_EQ(shown, c.written) << "the list shows the file";
  }
}

// A list read on another thread is the file's from the first moment anyone looks at it: every
// operation right after loading sees it, and a file that cannot be read says so at once.
TEST_F(RichEditTest, AListReadInTheBackgroundIsThereForWhateverComesFirst) {
  std::string list = "{\\rtf1\\ansi ", text;
  for (int i = 0; i < 5000; ++i) {
    list += "line " + std::to_string(i) + " http://e.example/\\par ";
    text += "line " + std::to_string(i) + " http://e.example/\r\n";
  }
  list += "}";
  Put(File("list.ini"), list);
  // Each check is the first thing asked of the control after a load, so it may come while the
  // other thread is still reading. The control has to wait for the list by itself; nothing here
  // pumps the main loop for it.
  struct Case {
    const char* name;
    std::function<void(TRichEdit&)> check;
  } cases[] = {
      {"its text", [&](TRichEdit& edit) { EXPECT_EQ(edit.Text(), text); }},
      {"its links", [](TRichEdit& edit) { EXPECT_EQ(edit.LinkAt(7), "http://e.example/"); }},
      {"its end",
       [&](TRichEdit& edit) {
         edit.SetSelStart(1 << 30);
         // The text has \r\n for each of its 5000 breaks where the buffer has one character, so
         // 5000 are taken off the count. The caret asked for is far past the end and must stop
         // there.
         EXPECT_EQ(edit.SelStart(), toolkit::gtk::CountCharacters(text) - 5000);
       }},
      {"an Append",
       [&](TRichEdit& edit) {
         edit.Append("added");
         EXPECT_EQ(edit.Text(), text + "added\r\n");
       }},
      {"a write",
       [&](TRichEdit& edit) {
         edit.SaveToFile(File("out.ini"));
         // One more than the lines: the \par after the last of them leaves an empty paragraph at
         // the end.
         EXPECT_EQ(richtext::ReadRtf(Get(File("out.ini"))).paragraphs.size(), 5001u);
       }},
      {"no undo", [](TRichEdit& edit) { EXPECT_FALSE(edit.CanUndo()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives the control another text and a step to undo before every load, so that an answer from
    // the old document shows up as a wrong one, the answer about undo included.
    edit_->SetText("before");
    edit_->Append("undoable");
    edit_->LoadFromFile(File("list.ini"));
    c.check(*edit_);
  }
  // The control has read this file several times, and loading it must fail all the same, from
  // LoadFromFile itself and not later when the text is first asked for. Root can read it whatever
  // its permissions, so the check is left out then.
  fs::permissions(File("list.ini"), fs::perms::none);
  if (::access(File("list.ini").c_str(), R_OK) != 0) {  // not as root
    EXPECT_THROW(edit_->LoadFromFile(File("list.ini")), toolkit::EFileError);
  }
}

// A file LibreOffice made with a list, a 2 x 3 table and a PNG picture of 40 x 20 pixels.
fs::path LibreOfficeTableAndPicture() {
  return fs::path(TAMLO_RTF_FIXTURES) / "libreoffice" / "tables-pictures.rtf";
}

// The images in the buffer, in order, each with the offset it is at.
std::vector<std::pair<int, GdkPixbuf*>> Images(GtkTextBuffer* buffer) {
  std::vector<std::pair<int, GdkPixbuf*>> images;
  GtkTextIter iter;
  gtk_text_buffer_get_start_iter(buffer, &iter);
  // forward_char returns false on reaching the end, so the end itself is not looked at. Testing
  // after the step and not before it means that the first position is looked at too.
  do {
    if (GdkPixbuf* image = gtk_text_iter_get_pixbuf(&iter))
      images.emplace_back(gtk_text_iter_get_offset(&iter), image);
  } while (gtk_text_iter_forward_char(&iter));
  return images;
}

// The paragraphs of a table's rows, as their text and format.
std::vector<richtext::Paragraph> Rows(const richtext::Document& document) {
  std::vector<richtext::Paragraph> rows;
  for (const richtext::Paragraph& paragraph : document.paragraphs)
    if (paragraph.Format().inTable) rows.push_back(paragraph);
  return rows;
}

TEST_F(RichEditTest, APictureAndATableAreShownAndKeptAfterAnEditElsewhere) {
  const richtext::Document read = richtext::ReadRtf(Get(LibreOfficeTableAndPicture()));
  // These two checks are on the fixture: with no picture or no table read from it, the comparisons
  // at the end would hold without showing anything.
  ASSERT_EQ(read.objects.size(), 1u);
  ASSERT_EQ(Rows(read).size(), 2u);
  edit_->LoadFromFile(LibreOfficeTableAndPicture().string());
  ShowWindow();
  const std::string text = edit_->Text();
  EXPECT_NE(text.find("Name\tAddress\tNote\t\r\nSearch\t"), std::string::npos) << text;
  EXPECT_EQ(text.find("\u2022"), std::string::npos) << "a bullet is no part of the text";

  const auto images = Images(Buffer());
  ASSERT_EQ(images.size(), 1u);
  // A twip is 1/1440 of an inch, and at 96 pixels to the inch that makes 15 twips a pixel: 600 /
  // 15 = 40.
  EXPECT_EQ(gdk_pixbuf_get_width(images[0].second), 40);  // \picwgoal600: 600 twips
  EXPECT_EQ(gdk_pixbuf_get_height(images[0].second), 20);
  GdkRectangle place;
  GtkTextIter at;
  gtk_text_buffer_get_iter_at_offset(Buffer(), &at, images[0].first);
  gtk_text_view_get_iter_location(View(), &at, &place);
  EXPECT_GE(place.height, 20) << "the line is as high as the picture";

  // The list's bullets are shown before their entries.
  gchar* shown = nullptr;
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(Buffer(), &start, &end);
  // The bullets are characters in the buffer, put there for show. Text() and the written document
  // leave them out, so a change to how they are marked has to keep all three in step.
  shown = gtk_text_buffer_get_slice(Buffer(), &start, &end, TRUE);
  EXPECT_NE(std::string(shown).find("\u2022 One"), std::string::npos) << shown;
  g_free(shown);

  edit_->SetSelStart(0);
  Type("x");  // an edit elsewhere, so the list is written from the view
  Backspace();
  edit_->Append("added");
  const richtext::Document written = SavedDocument(*edit_, File("out.ini"));
  // The picture has to be written from what was read and not from the image in the view, which may
  // be scaled.
  EXPECT_EQ(written.objects, read.objects);
  const auto writtenRows = Rows(written), readRows = Rows(read);
  ASSERT_EQ(writtenRows.size(), readRows.size());
  for (std::size_t i = 0; i < readRows.size(); ++i) {
    EXPECT_EQ(writtenRows[i].Text(), readRows[i].Text()) << i;
    EXPECT_EQ(writtenRows[i].Format(), readRows[i].Format()) << i;
  }
  EXPECT_NE(written.PlainText().find("After the picture\nadded"), std::string::npos)
      << written.PlainText();
  EXPECT_EQ(written.PlainText().find("\u2022"), std::string::npos);
}

// Where `text` first begins in the buffer.
GtkTextIter Find(GtkTextBuffer* buffer, const char* text) {
  GtkTextIter start, found, after;
  gtk_text_buffer_get_start_iter(buffer, &start);
  EXPECT_TRUE(gtk_text_iter_forward_search(&start, text, GTK_TEXT_SEARCH_TEXT_ONLY, &found, &after,
                                           nullptr))
      << text;
  return found;
}

// The colour of the pixel at (x, y) of the view's window, as the screen shows it.
std::uint32_t PixelAt(GtkWidget* view, int x, int y) {
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(view), x, y, 1, 1);
  // All 32 bits set, where a colour uses 24, so a picture that could not be taken is never equal
  // to a colour looked for.
  if (shot == nullptr) return 0xFFFFFFFF;
  const guchar* pixel = gdk_pixbuf_get_pixels(shot);
  const std::uint32_t rgb = pixel[0] << 16 | pixel[1] << 8 | pixel[2];
  g_object_unref(shot);
  return rgb;
}

TEST_F(RichEditTest, ATablesCellsAndRowsAreDrawnApartByLines) {
  edit_->LoadFromFile(LibreOfficeTableAndPicture().string());
  edit_->SetSelStart(0);
  ShowWindow();
  GtkTextIter name = Find(Buffer(), "Name");
  int top, height, x, y;
  gtk_text_view_get_line_yrange(View(), &name, &top, &height);
  const int left = gtk_text_view_get_left_margin(View());
  // Gives the top left corner of the first row, inside the margin, in the coordinates PixelAt
  // uses. The places checked below are measured from it in twips at 15 to the pixel: 800 / 15 is
  // 53 and 4181 / 15 is 278.
  gtk_text_view_buffer_to_window_coords(View(), GTK_TEXT_WINDOW_WIDGET, left, top, &x, &y);
  constexpr std::uint32_t kLine = 0x8c949e;  // the grid's grey
  GtkWidget* view = GTK_WIDGET(View());
  // Drawn once the window is on the screen; under load that may take a while.
  EXPECT_TRUE(PumpUntil([&] { return PixelAt(view, x + 800 / 15, y + height / 2) == kLine; }))
      << "between Name and Address";
  EXPECT_EQ(PixelAt(view, x + 4181 / 15, y + height / 2), kLine) << "between Address and Note";
  EXPECT_EQ(PixelAt(view, x + 20, y), kLine) << "above the row";
  // The same column line as the first check but 20 pixels to the right and 3 down, which is inside
  // the Address cell. Without it a row filled with the grid's grey would pass.
  EXPECT_NE(PixelAt(view, x + 800 / 15 + 20, y + height / 2 + 3), kLine) << "inside a cell";
}

TEST_F(RichEditTest, DeletingAPictureOrATableDeletesItAndTypingInACellKeepsIt) {
  edit_->LoadFromFile(LibreOfficeTableAndPicture().string());
  edit_->SetSelStart(0);  // the list in the view
  GtkTextIter at;
  // The place just behind the picture, so that the Backspace takes the picture itself; in the
  // buffer it counts as one character. at(0) throws if there is no image, where [0] would read
  // past the end.
  gtk_text_buffer_get_iter_at_offset(Buffer(), &at, Images(Buffer()).at(0).first + 1);
  gtk_text_buffer_place_cursor(Buffer(), &at);
  Backspace();  // the picture
  richtext::Document written = SavedDocument(*edit_, File("out.ini"));
  EXPECT_TRUE(written.objects.empty());
  EXPECT_EQ(Get(File("out.ini")).find("\\pict"), std::string::npos);
  ASSERT_EQ(Rows(written).size(), 2u);

  // Looked for anew, because every change to a GTK text buffer makes the iterators taken before it
  // invalid.
  at = Find(Buffer(), "Address");
  gtk_text_buffer_place_cursor(Buffer(), &at);
  Type("Web ");
  written = SavedDocument(*edit_, File("out.ini"));
  ASSERT_EQ(Rows(written).size(), 2u);
  EXPECT_EQ(Rows(written)[0].Text(), "Name\tWeb Address\tNote\t");
  EXPECT_TRUE(Rows(written)[0].Format().rowEnds);
  // The cell's text keeps LibreOffice's \loch in a group of its own; the typing, in the format
  // before it, stays outside.
  EXPECT_NE(Get(File("out.ini")).find("\\cell Web {\\loch Address}\\cell"), std::string::npos)
      << Get(File("out.ini"));

  // Both rows, their breaks with them.
  GtkTextIter first = Find(Buffer(), "Name"), last;
  gtk_text_iter_set_line_offset(&first, 0);
  // The row's line may hold something before "Name", so the selection begins at the line's start.
  // It runs to the start of the line two further on, which takes in both rows and the break after
  // each.
  gtk_text_buffer_get_iter_at_line(Buffer(), &last, gtk_text_iter_get_line(&first) + 2);
  gtk_text_buffer_select_range(Buffer(), &first, &last);
  DeleteSelection();
  written = SavedDocument(*edit_, File("out.ini"));
  EXPECT_TRUE(Rows(written).empty());
  EXPECT_EQ(Get(File("out.ini")).find("\\trowd"), std::string::npos);
  EXPECT_EQ(Get(File("out.ini")).find("\\cell"), std::string::npos);
}

TEST_F(RichEditTest, APictureThatDoesNotDecodeShowsAsABoxOfItsSizeAndIsWrittenAsItCame) {
  // The data stops too soon to be a picture, so the sizes the file asks for are all there is to go
  // by: 900 / 15 = 60 and 450 / 15 = 30 pixels.
  const std::string picture =
      "{\\pict\\pngblip\\picwgoal900\\pichgoal450 89504e470d0a1a0a0000000d4948}";
  Put(File("list.ini"), "{\\rtf1 before " + picture + " after\\par}");
  edit_->LoadFromFile(File("list.ini"));
  const auto images = Images(Buffer());
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(gdk_pixbuf_get_width(images[0].second), 60);
  EXPECT_EQ(gdk_pixbuf_get_height(images[0].second), 30);
  edit_->SetSelStart(0);
  // An edit, so that the list is written out from the view. The picture's text must then still be
  // there character for character, though nothing could be decoded from it.
  Type("x");
  edit_->SaveToFile(File("out.ini"));
  EXPECT_NE(Get(File("out.ini")).find(picture), std::string::npos) << Get(File("out.ini"));
}

TEST_F(RichEditTest, APictureWiderThanTheListIsShownScaledDownToItsWidth) {
  // Shown before the load, so that the view already has its width when the picture comes in.
  ShowWindow();  // 600 pixels wide
  // A PNG of 4 x 2 pixels that the file asks to show 2000 x 1000 pixels large.
  Put(File("list.ini"),
      "{\\rtf1 {\\pict\\pngblip\\picwgoal30000\\pichgoal15000 "
      "89504e470d0a1a0a0000000d4948445200000004000000020802000000f0caea34000000104944415478da633861"
      "6303470cc81c00867a0a01476324b60000000049454e44ae426082}\\par}");
  edit_->LoadFromFile(File("list.ini"));
  edit_->SetSelStart(0);
  const auto images = Images(Buffer());
  ASSERT_EQ(images.size(), 1u);
  const int width = gdk_pixbuf_get_width(images[0].second);
  // The room left for the picture depends on the view's margins and what stands beside it, so a
  // range is checked and not one width. The height has to follow, as the file asks for 2000 x
  // 1000: a width of 571 would need a height of 285.
  EXPECT_LE(width, 600);
  EXPECT_GT(width, 400);
  EXPECT_EQ(gdk_pixbuf_get_height(images[0].second), width / 2);
}

}  // namespace
