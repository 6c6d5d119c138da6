// The files of tests/fixtures/rtf: pass/ holds files that must read, each NAME.rtf beside
// NAME.txt with the text it gives (paragraphs joined by '\n'); fail/ holds hostile files that
// must give a document without crashing, each beside NAME.txt, the text it gives, and
// NAME.diagnostics, what the reader reports of it ("unclosed-group at 25", one a line; lines
// beginning with '#' say why there is none). Each file is named after the fault it catches;
// libreoffice/ holds files LibreOffice Writer saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

namespace richtext {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + path.string());
  return bytes;
}

std::vector<fs::path> RtfFiles(const char* folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(TAMLO_RTF_FIXTURES) / folder)) {
    if (entry.path().extension() == ".rtf") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The lines of a .diagnostics file, those beginning with '#' left out.
std::vector<std::string> ExpectedDiagnostics(const fs::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(path));
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

std::vector<std::string> Lines(const RtfDiagnostics& diagnostics) {
  std::vector<std::string> lines;
  for (const RtfDiagnostic& diagnostic : diagnostics) lines.push_back(ToString(diagnostic));
  return lines;
}

// Whatever was read, writing it and reading it again gives it back.
void ExpectRoundTrip(const Document& document, const fs::path& file) {
  EXPECT_EQ(ReadRtf(WriteRtf(document)), document) << file.filename();
}

// What the writer writes of a sound file reads with nothing to repair.
void ExpectCleanRewrite(const Document& document, const fs::path& file) {
  RtfDiagnostics diagnostics;
  ReadRtf(WriteRtf(document), diagnostics);
  EXPECT_EQ(Lines(diagnostics), std::vector<std::string>{}) << file.filename();
}

TEST(RtfFixtures, PassFilesGiveTheirText) {
  const std::vector<fs::path> files = RtfFiles("pass");
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    fs::path expected = file;
    expected.replace_extension(".txt");
    const Document document = ReadRtf(ReadFile(file));
    EXPECT_EQ(document.PlainText(), ReadFile(expected)) << file.filename();
    ExpectRoundTrip(document, file);
    ExpectCleanRewrite(document, file);
  }
}

TEST(RtfFixtures, FailFilesGiveTheirTextAndDiagnostics) {
  const std::vector<fs::path> files = RtfFiles("fail");
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    RtfDiagnostics diagnostics;
    const Document document = ReadRtf(ReadFile(file), diagnostics);
    EXPECT_FALSE(document.paragraphs.empty()) << file.filename();
    fs::path expected = file;
    EXPECT_EQ(document.PlainText(), ReadFile(expected.replace_extension(".txt")))
        << file.filename();
    EXPECT_EQ(Lines(diagnostics), ExpectedDiagnostics(expected.replace_extension(".diagnostics")))
        << file.filename();
    EXPECT_EQ(ReadRtf(ReadFile(file)), document) << file.filename();
    ExpectRoundTrip(document, file);
  }
}

// Files LibreOffice Writer made (libreoffice/): lists, links and directions are read as what
// they are and come back whole; the round trip through LibreOffice itself is in
// tests/libreoffice.
TEST(RtfFixtures, LibreOfficeFilesKeepTheirListsAndLinks) {
  const std::vector<fs::path> files = RtfFiles("libreoffice");
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    const Document document = ReadRtf(ReadFile(file));
    EXPECT_FALSE(document.fields.empty()) << file.filename();
    EXPECT_EQ(document.PlainText().find("HYPERLINK"), std::string::npos) << file.filename();
    ExpectRoundTrip(document, file);
    ExpectCleanRewrite(document, file);
  }
}

}  // namespace
}  // namespace richtext
