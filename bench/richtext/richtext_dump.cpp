// richtext-dump FILE        the file read as the favourites list reads it: one line of UTF-8
//                           per paragraph, each detected link wrapped in [[ and ]]
// richtext-dump --rtf FILE  the same document written back as RTF
// richtext-dump --rtf --add ENTRY FILE  written back with ENTRY added as Add adds it: a
//                           paragraph of its own after the last one with text
// Exits 0 when the file was read, otherwise prints the reason and exits 1.
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "richtext/richtext.h"

namespace {

bool ReadWholeFile(const char* path, std::string& bytes, std::string& reason) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reason = std::string("cannot open ") + path + ": " + std::strerror(errno);
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    reason = std::string("cannot read ") + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string WithLinksMarked(const std::string& text) {
  std::string line;
  std::size_t done = 0;
  for (const richtext::UrlSpan& span : richtext::FindUrls(text)) {
    line.append(text, done, span.begin - done);
    line += "[[";
    line.append(text, span.begin, span.end - span.begin);
    line += "]]";
    done = span.end;
  }
  line.append(text, done);
  return line;
}

// The list's Add: the entry on a line of its own, the empty last line kept last.
void AddEntry(richtext::Document& document, std::string_view entry) {
  auto& paragraphs = document.paragraphs;
  const bool lastLineEmpty = paragraphs.back().runs.empty();
  richtext::Paragraph added;
  added.runs.push_back(richtext::Run{std::string(entry), richtext::CharFormat{}});
  paragraphs.insert(lastLineEmpty ? paragraphs.end() - 1 : paragraphs.end(), std::move(added));
}

int Usage() {
  std::cerr << "usage: richtext-dump [--rtf [--add ENTRY]] FILE\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  bool asRtf = false;
  const char* path = nullptr;
  const char* entry = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--rtf" && !asRtf) {
      asRtf = true;
    } else if (std::string_view(argv[i]) == "--add" && entry == nullptr && i + 1 < argc) {
      entry = argv[++i];
    } else if (path == nullptr) {
      path = argv[i];
    } else {
      return Usage();
    }
  }
  if (path == nullptr || (entry != nullptr && !asRtf)) return Usage();

  std::string bytes, reason;
  if (!ReadWholeFile(path, bytes, reason)) {
    std::cerr << "richtext-dump: " << reason << '\n';
    return 1;
  }
  richtext::LoadedDocument loaded = richtext::ReadDocument(bytes, nl_langinfo(CODESET));
  if (entry != nullptr) AddEntry(loaded.document, entry);
  if (asRtf) {
    std::cout << richtext::WriteRtf(loaded.document);
  } else {
    for (const richtext::Paragraph& paragraph : loaded.document.paragraphs) {
      std::cout << WithLinksMarked(paragraph.Text()) << '\n';
    }
  }
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "richtext-dump: cannot write the output\n";
    return 1;
  }
  return 0;
}
