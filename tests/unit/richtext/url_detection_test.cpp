#include "richtext/url_detection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace richtext {
namespace {

const std::vector<std::string> kAddresses = {
    "http://example.com",
    "https://example.com/path/page.html?q=1&r=a,b#frag",
    "HTTPS://EXAMPLE.COM/",
    "ftp://ftp.example.org/pub/file.txt",
    "file:///home/user/doc.html",
    "mailto:someone@example.com",
    "news:comp.lang.c",
    "www.example.com",
    "WWW.Example.com/a",
    "https://example.com/a.b,c;d:e!f?g'h",
    "https://en.wikipedia.org/wiki/Foo_(bar)",
    "http://127.0.0.1:8080/x",
    "https://\u4F8B\u3048.jp/\u30D1\u30B9",
};

// Where `%` stands, an address is put; the link must be exactly the address.
const std::vector<std::string> kTemplates = {
    "%",
    "see %",
    "% is good",
    "(%)",
    "[%]",
    "{%}",
    "<%>",
    "\"%\"",
    "'%'",
    "\u201C%\u201D",
    "\u00AB%\u00BB",
    "%.",
    "%,",
    "Visit %!",
    "%?",
    "%:",
    "%;",
    "(see %).",
    "\t%\t",
    "01/02/2024: %",
    "%\u00A0next",
    "%...",
    "%).",
    "a\u2028%",
};

TEST(FindUrls, FindsEachAddressInEachSurrounding) {
  for (const std::string& address : kAddresses) {
    for (const std::string& pattern : kTemplates) {
      const std::size_t at = pattern.find('%');
      const std::string text = pattern.substr(0, at) + address + pattern.substr(at + 1);
      const std::vector<UrlSpan> spans = FindUrls(text);
      ASSERT_EQ(spans.size(), 1u) << text;
      EXPECT_EQ(text.substr(spans[0].begin, spans[0].end - spans[0].begin), address) << text;
    }
  }
}

TEST(FindUrls, FindsNothingInTextThatIsNotAnAddress) {
  for (const char* text : {"", "http://", "www.", "https://...", "plain words", "example.com",
                           "xhttp://example.com", "foo.www.example.com", "http:/example.com",
                           "mailto:", "(http://)", "unknown://example.com"}) {
    EXPECT_TRUE(FindUrls(text).empty()) << text;
  }
}

TEST(FindUrls, FindsSeveralAddressesInOneParagraph) {
  const std::string text = "http://a.com,www.b.org and (mailto:c@d.e)";
  const std::vector<UrlSpan> spans = FindUrls(text);
  ASSERT_EQ(spans.size(), 2u);  // the comma is inside the first address
  EXPECT_EQ(text.substr(spans[0].begin, spans[0].end - spans[0].begin), "http://a.com,www.b.org");
  EXPECT_EQ(text.substr(spans[1].begin, spans[1].end - spans[1].begin), "mailto:c@d.e");
}

Document Paragraphs(const std::vector<std::string>& texts) {
  Document document;
  document.paragraphs.clear();
  for (const std::string& text : texts)
    document.paragraphs.push_back(Paragraph{{richtext::Run{text, {}}}});
  return document;
}

TEST(DocumentLinks, FollowsEditsOfSomeParagraphs) {
  Document document = Paragraphs({"http://a.com", "none", "www.b.com"});
  DocumentLinks links(document);
  ASSERT_EQ(links.ParagraphCount(), 3u);
  EXPECT_EQ(links.InParagraph(1).size(), 0u);

  // The middle paragraph is split in two, one half gaining an address.
  document = Paragraphs({"http://a.com", "no", "ne http://c.com", "www.b.com"});
  links.Update(document, 1, 1, 2);
  ASSERT_EQ(links.ParagraphCount(), 4u);
  EXPECT_TRUE(links.InParagraph(1).empty());
  EXPECT_EQ(links.InParagraph(2), (std::vector<UrlSpan>{{3, 15}}));
  EXPECT_EQ(links.InParagraph(3), (std::vector<UrlSpan>{{0, 9}}));

  // The first two paragraphs are deleted.
  document = Paragraphs({"ne http://c.com", "www.b.com"});
  links.Update(document, 0, 2, 0);
  ASSERT_EQ(links.ParagraphCount(), 2u);
  EXPECT_EQ(links.InParagraph(0), (std::vector<UrlSpan>{{3, 15}}));
}

}  // namespace
}  // namespace richtext
