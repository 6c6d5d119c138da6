/*
 * Every part of an entry is computed from its index alone, so the same count gives the same
 * document in each run and timings can be compared.
 */
#include "favourites_fixture.h"

#include <string>

namespace {

const char* const kTitles[] = {
    "Página principal — Noticias",
    "Müller & Söhne: Öffnungszeiten",
    "Новости дня",
    "日本語ニュース",
    "Café crème, naïve façade",
    "Ελληνικά νέα",
    "Example Domain",
    "GitHub · Build and ship software 😀",
};

}  // namespace

richtext::Document MakeFavourites(std::size_t entries) {
  richtext::Document document;
  // Starting from no paragraphs makes the result exactly 2 * entries + 1 long, and a single empty
  // paragraph for zero entries.
  document.paragraphs.clear();
  const richtext::CharFormat format;  // the list's own font
  for (std::size_t i = 0; i < entries; ++i) {
    const std::string day = std::to_string(1 + i % 28);
    const std::string title = kTitles[i % std::size(kTitles)];
    // The month follows a literal 0, so it has to stay one digit. Entry 100 is dated 17/02/2024,
    // takes title 4 and lies under /news/3/.
    document.paragraphs.push_back(
        {{{day + "/0" + std::to_string(1 + i % 9) + "/2024: " + title + " " + std::to_string(i),
           format}}});
    document.paragraphs.push_back({{{"https://www.example.com/news/" + std::to_string(i % 97) +
                                         "/item-" + std::to_string(i) + ".html",
                                     format}}});
  }
  document.paragraphs.emplace_back();  // the file ends in \par, as every Add leaves it
  return document;
}
