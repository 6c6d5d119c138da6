// Which window requests of a page open, and how a page's address is split for showing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/page_address.h"
#include "toolkit/window_requests.h"

namespace {

using toolkit::AddressParts;
using toolkit::SplitAddress;
using toolkit::WindowRequests;

// One call to Admit. A gesture of 0 stands for a request made without any gesture, and siteAllowed
// may be left out of a row, so {1} means gesture 1 on a site that is not allowed.
struct Request {
  std::uint64_t gesture;
  bool siteAllowed = false;
};

// Puts the requests to one WindowRequests in the order given and collects its answers. The object
// comes by reference because each answer may depend on the requests before it.
std::vector<bool> Admitted(WindowRequests& requests, const std::vector<Request>& asked) {
  std::vector<bool> admitted;
  for (const Request& request : asked)
    admitted.push_back(requests.Admit(request.gesture, request.siteAllowed));
  return admitted;
}

struct RequestCase {
  // Becomes the end of the test's name, so it must be unique in its suite and hold only letters
  // and digits.
  const char* name;
  std::vector<Request> asked;
  std::vector<bool> admitted;
};

class Requests : public testing::TestWithParam<RequestCase> {};

TEST_P(Requests, OpenOnePerGesture) {
  WindowRequests requests;
  EXPECT_EQ(Admitted(requests, GetParam().asked), GetParam().admitted);
}

// Without permission, gesture 0 opens nothing and a repeated gesture opens one window: 1, 1, 1
// gives true, false, false. An allowed site skips both rules, so gesture 4 opens two.
INSTANTIATE_TEST_SUITE_P(
    Page, Requests,
    testing::Values(RequestCase{"WithoutGesture", {{0}, {0}}, {false, false}},
                    RequestCase{"OneGestureManyRequests", {{1}, {1}, {1}}, {true, false, false}},
                    RequestCase{"EachGestureItsWindow", {{1}, {2}, {3}}, {true, true, true}},
                    // A request refused for its gesture does not use up the next gesture's.
                    RequestCase{
                        "RefusedThenNextGesture", {{1}, {1}, {0}, {2}}, {true, false, false, true}},
                    RequestCase{"AllowedSiteWithoutGesture", {{0, true}, {0, true}}, {true, true}},
                    RequestCase{"AllowedSiteSameGesture", {{4, true}, {4, true}}, {true, true}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RequestLimits, APageOpensAtMostItsLimitUnlessAllowed) {
  WindowRequests requests;
  std::uint64_t gesture = 0;
  // Each request gets a fresh gesture, starting at 1, so neither a missing nor a repeated gesture
  // can cause a refusal here.
  for (int i = 0; i < WindowRequests::kMostWindowsPerPage; ++i)
    EXPECT_TRUE(requests.Admit(++gesture, false)) << "window " << i + 1;
  // This gesture is new too, so only the page's limit can refuse it.
  EXPECT_FALSE(requests.Admit(++gesture, false));
  EXPECT_TRUE(requests.Admit(++gesture, true)) << "the user allowed the site";
  requests.NewPage();
  EXPECT_TRUE(requests.Admit(++gesture, false)) << "the next page counts again";
}

// Gesture 7 is asked twice. On one page the second request would be refused as a repeat; NewPage
// in between lets it through.
TEST(RequestLimits, ANewPageForgetsTheLastGesture) {
  WindowRequests requests;
  EXPECT_TRUE(requests.Admit(7, false));
  requests.NewPage();
  EXPECT_TRUE(requests.Admit(7, false));
}

// --- the address line ---------------------------------------------------------------------

struct AddressLineCase {
  const char* name;
  const char* uri;
  // In order: the text before the host, the host, the text after it, and a flag. In every row the
  // three texts joined give the uri back, so the split loses nothing. Rows without the flag take
  // the member's default.
  AddressParts parts;
};

class AddressLines : public testing::TestWithParam<AddressLineCase> {};

TEST_P(AddressLines, SetTheHostApart) {
  EXPECT_EQ(SplitAddress(GetParam().uri), GetParam().parts);
}

// A port belongs to the text after the host, while the brackets of an IPv6 address stay in the
// host: "[::1]" and ":8080/x". The flag is true for the https, file and about rows, and false for
// http, data and the empty address.
INSTANTIATE_TEST_SUITE_P(
    Line, AddressLines,
    testing::Values(
        AddressLineCase{"Http",
                        "http://127.0.0.1:47831/a.html?q#f",
                        {"http://", "127.0.0.1", ":47831/a.html?q#f", false}},
        AddressLineCase{"Https", "https://example.org/", {"https://", "example.org", "/", true}},
        AddressLineCase{"NoPath", "https://example.org", {"https://", "example.org", "", true}},
        AddressLineCase{
            "QueryRightAfterHost", "http://a.test?x=/y", {"http://", "a.test", "?x=/y"}},
        // A user name that looks like a site is not the host.
        AddressLineCase{"UserName",
                        "http://bank.example@other.example/login",
                        {"http://bank.example@", "other.example", "/login", false}},
        AddressLineCase{"UserAndPassword",
                        "https://u:p@host.test:8443/",
                        {"https://u:p@", "host.test", ":8443/", true}},
        AddressLineCase{"AtInPathOnly", "http://host.test/a@b", {"http://", "host.test", "/a@b"}},
        AddressLineCase{"Ipv6", "http://[::1]:8080/x", {"http://", "[::1]", ":8080/x", false}},
        AddressLineCase{"File", "file:///home/a.html", {"file://", "", "/home/a.html", true}},
        AddressLineCase{"Blank", "about:blank", {"about:blank", "", "", true}},
        AddressLineCase{"Data", "data:text/html,<p>x", {"data:text/html,<p>x", "", "", false}},
        AddressLineCase{"Empty", "", {"", "", "", false}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
