// The rich-edit control's spell checking in a real window: the checker arrives after the
// view's first showing (its dictionaries load on a worker thread), marks misspelt words and
// leaves links alone, and the context menu offers the languages once it is there.
#include <gspell/gspell.h>
#include <gtk/gtk.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/integration/rich_edit_window.h"
#include "tests/support/main_loop.h"
#include "toolkit/rich_edit.h"

using tamlo::test::PumpUntil;

namespace {

namespace fs = std::filesystem;

constexpr int kLoadMs = 20000;  // a limit, not a measure: the dictionaries take ~100 ms

// A second language for the session: en_US's dictionary under another name, where enchant
// looks for the user's own (the session's config folder), before any checker lists them.
class SecondLanguage : public ::testing::Environment {
 public:
  void SetUp() override {
    const fs::path folder = fs::path(g_get_user_config_dir()) / "enchant" / "hunspell";
    fs::create_directories(folder);
    for (const char* part : {".aff", ".dic"}) {
      const fs::path installed = fs::path("/usr/share/hunspell") / ("en_US" + std::string(part));
      std::error_code missing;  // then only en_US, and the test that switches says so
      fs::copy_file(installed, folder / ("en_GB" + std::string(part)),
                    fs::copy_options::overwrite_existing, missing);
    }
  }
};
::testing::Environment* const kSecondLanguage =
    ::testing::AddGlobalTestEnvironment(new SecondLanguage);

// "Thiss" is misspelt; so are the named link's "Pagge" and the address's "wrongg", which are
// links and stay unmarked.
const char kListRtf[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Sans;}}\\f0\\fs16 "
    "Thiss list {\\field{\\*\\fldinst HYPERLINK \"http://127.0.0.1/a.html\"}"
    "{\\fldrslt {\\ul Pagge here}}} and http://wrongg.example/\\par}";
const std::string kText = "Thiss list Pagge here and http://wrongg.example/";

// gspell's mark: an underline of the theme's error colour (ours have none of their own).
bool IsSpellMark(GtkTextTag* tag) {
  PangoUnderline underline = PANGO_UNDERLINE_NONE;
  gboolean colourSet = FALSE;
  g_object_get(tag, "underline", &underline, "underline-rgba-set", &colourSet, nullptr);
  return underline == PANGO_UNDERLINE_ERROR || (underline != PANGO_UNDERLINE_NONE && colourSet);
}

bool IsMarkedMisspelt(GtkTextBuffer* buffer, int offset) {
  GtkTextIter iter;
  gtk_text_buffer_get_iter_at_offset(buffer, &iter, offset);
  GSList* tags = gtk_text_iter_get_tags(&iter);
  bool marked = false;
  for (GSList* item = tags; item; item = item->next)
    marked = marked || IsSpellMark(GTK_TEXT_TAG(item->data));
  g_slist_free(tags);
  return marked;
}

int OffsetOf(const std::string& word) {
  return static_cast<int>(kText.find(word));
}

// The entries the view's context menu gets, by label (mnemonics as GTK keeps them).
GtkWidget* MenuEntry(GtkWidget* menu, const std::string& label) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  GtkWidget* found = nullptr;
  for (GList* item = children; item && !found; item = item->next) {
    if (!GTK_IS_MENU_ITEM(item->data)) continue;
    const gchar* text = gtk_menu_item_get_label(GTK_MENU_ITEM(item->data));
    if (text && label == text) found = GTK_WIDGET(item->data);
  }
  g_list_free(children);
  return found;
}

GtkWidget* NextEntry(GtkWidget* menu, GtkWidget* entry) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  GList* at = g_list_find(children, entry);
  GtkWidget* next = at && at->next ? GTK_WIDGET(at->next->data) : nullptr;
  g_list_free(children);
  return next;
}

class RichEditSpellTest : public tamlo::test::RichEditWindow {
 protected:
  void SetUp() override {
    RichEditWindow::SetUp();
    g_object_ref_sink(menu_);
  }
  void TearDown() override {
    RichEditWindow::TearDown();
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
    tamlo::test::PumpPending();
  }

  GspellChecker* Checker() const {
    return gspell_text_buffer_get_spell_checker(
        gspell_text_buffer_get_from_gtk_text_buffer(Buffer()));
  }
  bool Checking() const {
    return Checker() && gspell_text_view_get_inline_spell_checking(
                            gspell_text_view_get_from_gtk_text_view(View()));
  }
  void Load() {
    const std::string path = std::string(g_get_tmp_dir()) + "/spell-list.rtf";
    ASSERT_TRUE(g_file_set_contents(path.c_str(), kListRtf, -1, nullptr));
    edit_->LoadFromFile(path);
  }
  // The Language entry of the view's context menu, as a right click makes it.
  GtkWidget* LanguageEntry() {
    g_signal_emit_by_name(View(), "populate-popup", menu_);
    return MenuEntry(menu_, "_Language");
  }

  void CloseMenu() {
    gtk_container_foreach(
        GTK_CONTAINER(menu_), [](GtkWidget* item, gpointer) { gtk_widget_destroy(item); }, nullptr);
  }

  GtkWidget* menu_ = gtk_menu_new();
};

TEST_F(RichEditSpellTest, TheCheckerArrivesAfterTheFirstShowingAndMarksMisspeltWordsNotLinks) {
  Load();
  edit_->SetSpellChecking(true);
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(Checker(), nullptr) << "no dictionaries for a view nobody has seen";
  Show();
  ASSERT_TRUE(PumpUntil([&] { return Checking(); }, kLoadMs));
  ASSERT_NE(gspell_checker_get_language(Checker()), nullptr)
      << "no dictionary for the session's language or en_US (hunspell-en-us)";
  ASSERT_TRUE(PumpUntil([&] { return IsMarkedMisspelt(Buffer(), OffsetOf("Thiss")); }, kLoadMs));
  EXPECT_FALSE(IsMarkedMisspelt(Buffer(), OffsetOf("list")));
  EXPECT_FALSE(IsMarkedMisspelt(Buffer(), OffsetOf("Pagge"))) << "a named link";
  EXPECT_FALSE(IsMarkedMisspelt(Buffer(), OffsetOf("wrongg"))) << "a detected address";
}

TEST_F(RichEditSpellTest, IgnoreAllTakesTheMarksOffTheWordAndOnlyThatWord) {
  edit_->SetText("Thiss list, zorbl and thiss again");
  edit_->SetSpellChecking(true);
  Show();
  ASSERT_TRUE(PumpUntil([&] { return Checking(); }, kLoadMs));
  const std::string text = edit_->Text();
  const int again = static_cast<int>(text.find("thiss"));
  ASSERT_TRUE(PumpUntil([&] { return IsMarkedMisspelt(Buffer(), again); }, kLoadMs));
  gspell_checker_add_word_to_session(Checker(), "thiss", -1);  // what Ignore All does
  EXPECT_TRUE(PumpUntil([&] { return !IsMarkedMisspelt(Buffer(), again); }, kLoadMs));
  EXPECT_TRUE(IsMarkedMisspelt(Buffer(), static_cast<int>(text.find("zorbl"))));
}

TEST_F(RichEditSpellTest, TheContextMenuOffersTheLanguagesOnceTheCheckerIsThere) {
  edit_->SetText("Thiss list");
  edit_->SetSpellChecking(true);
  EXPECT_EQ(LanguageEntry(), nullptr) << "gspell's languages are not asked for before";
  Show();
  ASSERT_TRUE(PumpUntil([&] { return Checking(); }, kLoadMs));
  GtkWidget* entry = LanguageEntry();
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(NextEntry(menu_, entry))) << "apart from the view's own";
  GtkWidget* languages = gtk_menu_item_get_submenu(GTK_MENU_ITEM(entry));
  GspellChecker* before = Checker();
  const GspellLanguage* current = gspell_checker_get_language(before);
  ASSERT_NE(current, nullptr);
  GtkWidget* same = MenuEntry(languages, gspell_language_get_name(current));
  ASSERT_NE(same, nullptr);
  gtk_menu_item_activate(GTK_MENU_ITEM(same));
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(Checker(), before) << "the language in use stays as it is";

  const GspellLanguage* british = gspell_language_lookup("en_GB");
  if (!british || british == current) GTEST_SKIP() << "no second language to switch to";
  GtkWidget* other = MenuEntry(languages, gspell_language_get_name(british));
  ASSERT_NE(other, nullptr);
  gtk_menu_item_activate(GTK_MENU_ITEM(other));
  ASSERT_TRUE(PumpUntil(
      [&] { return Checker() && gspell_checker_get_language(Checker()) == british; }, kLoadMs));
  EXPECT_TRUE(Checking());
  EXPECT_TRUE(PumpUntil([&] { return IsMarkedMisspelt(Buffer(), 0); }, kLoadMs));
}

// The suggestions' entry of the menu the view pops up (keyboard or pointer), and the
// suggestion in it labelled `word`, once the worker has put it there.
GtkWidget* SuggestionsMenu(GtkWidget* popup) {
  GtkWidget* entry = MenuEntry(popup, "_Spelling Suggestions…");
  return entry ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(entry)) : nullptr;
}

GtkWidget* Suggestion(GtkWidget* words, const std::string& word) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(words));
  GtkWidget* found = nullptr;
  for (GList* item = children; item && !found; item = item->next) {
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(item->data));
    if (label && GTK_IS_LABEL(label) && word == gtk_label_get_text(GTK_LABEL(label)))
      found = GTK_WIDGET(item->data);
  }
  g_list_free(children);
  return found;
}

class SpellSuggestionsTest : public RichEditSpellTest {
 protected:
  void SetUp() override {
    RichEditSpellTest::SetUp();
    g_signal_connect_after(
        View(), "populate-popup",
        G_CALLBACK(+[](GtkTextView*, GtkWidget* popup, GtkWidget** shown) { *shown = popup; }),
        &popup_);
    edit_->SetText("Thiss list");
    edit_->SetSpellChecking(true);
    Show();
    ASSERT_TRUE(PumpUntil([&] { return Checking(); }, kLoadMs));
    ASSERT_TRUE(PumpUntil([&] { return IsMarkedMisspelt(Buffer(), 1); }, kLoadMs));
  }
  // The menu key at `offset`: the view's own menu, popped up once it has asked the clipboard
  // what it holds.
  GtkWidget* PopUpAt(int offset) {
    edit_->SetSelStart(offset);
    popup_ = nullptr;
    gboolean handled = FALSE;
    g_signal_emit_by_name(View(), "popup-menu", &handled);
    PumpUntil([&] { return popup_ != nullptr; }, kLoadMs);
    return popup_;
  }
  GtkWidget* popup_ = nullptr;
};

int CountEntries(GtkWidget* menu, const std::string& label) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  int count = 0;
  for (GList* item = children; item; item = item->next) {
    const gchar* text =
        GTK_IS_MENU_ITEM(item->data) ? gtk_menu_item_get_label(GTK_MENU_ITEM(item->data)) : nullptr;
    count += text && label == text;
  }
  g_list_free(children);
  return count;
}

TEST_F(SpellSuggestionsTest, TheSuggestionsComeIntoTheOpenMenuAndTheOneChosenReplacesTheWord) {
  GtkWidget* popup = PopUpAt(2);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(CountEntries(popup, "_Spelling Suggestions…"), 1) << "ours, not gspell's as well";
  GtkWidget* words = SuggestionsMenu(popup);
  ASSERT_NE(words, nullptr) << "over a misspelt word";
  GtkWidget* chosen = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (chosen = Suggestion(words, "This")) != nullptr; }, kLoadMs));
  gtk_menu_item_activate(GTK_MENU_ITEM(chosen));
  EXPECT_EQ(edit_->Text(), "This list");
  EXPECT_EQ(SuggestionsMenu(PopUpAt(7)), nullptr) << "a word spelt right has none";
}

// Suggestions that come while their menu is on the screen are all in sight, not beyond a
// scroll arrow of a menu the size of its placeholder.
TEST_F(SpellSuggestionsTest, AMenuAlreadyShownGrowsToHoldTheSuggestions) {
  GtkWidget* entry = MenuEntry(PopUpAt(2), "_Spelling Suggestions…");
  ASSERT_NE(entry, nullptr);
  GtkWidget* words = gtk_menu_item_get_submenu(GTK_MENU_ITEM(entry));
  // Shown before the search can answer: its answer comes through this thread's main loop.
  gtk_menu_popup_at_widget(GTK_MENU(words), entry, GDK_GRAVITY_NORTH_EAST, GDK_GRAVITY_NORTH_WEST,
                           nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Suggestion(words, "This") != nullptr; }, kLoadMs));
  EXPECT_TRUE(PumpUntil(
      [&] {
        int natural = 0;
        gtk_widget_get_preferred_height(words, nullptr, &natural);
        return gtk_widget_get_allocated_height(words) >= natural;
      },
      kLoadMs));
}

TEST_F(SpellSuggestionsTest, AWordEditedWhileTheMenuWasOpenIsNotReplaced) {
  GtkWidget* words = SuggestionsMenu(PopUpAt(2));
  ASSERT_NE(words, nullptr);
  GtkTextIter inside;
  gtk_text_buffer_get_iter_at_offset(Buffer(), &inside, 3);
  gtk_text_buffer_insert(Buffer(), &inside, "x", 1);
  GtkWidget* chosen = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (chosen = Suggestion(words, "This")) != nullptr; }, kLoadMs));
  gtk_menu_item_activate(GTK_MENU_ITEM(chosen));
  EXPECT_EQ(edit_->Text(), "Thixss list");
}

// A checker and its dictionaries are megabytes; they go when the control goes, also while
// another language is still loading.
TEST_F(RichEditSpellTest, AControlDestroyedWhileALanguageLoadsLetsItsCheckerGo) {
  edit_->SetText("Thiss list");
  edit_->SetSpellChecking(true);
  Show();
  ASSERT_TRUE(PumpUntil([&] { return Checking(); }, kLoadMs));
  static std::atomic<bool> freed;  // told on the worker that frees it
  freed = false;
  g_object_weak_ref(
      G_OBJECT(Checker()), [](gpointer, GObject*) { freed = true; }, nullptr);
  GtkWidget* entry = LanguageEntry();
  ASSERT_NE(entry, nullptr);
  GList* languages =
      gtk_container_get_children(GTK_CONTAINER(gtk_menu_item_get_submenu(GTK_MENU_ITEM(entry))));
  for (GList* item = languages; item; item = item->next)
    gtk_menu_item_activate(GTK_MENU_ITEM(item->data));  // the last one chosen loads
  g_list_free(languages);
  CloseMenu();  // its suggestions hold the checker
  edit_.reset();
  EXPECT_TRUE(PumpUntil([] { return freed.load(); }, kLoadMs));
}

}  // namespace
