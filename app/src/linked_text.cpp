#include "linked_text.hpp"

#include <QRegularExpression>

namespace tolvena::app {
namespace {

// Matched on the escaped text: "<", ">" and quotes are entities there, so an
// address ends before any of them (their "&" starts the entity).
const QRegularExpression kAddress(QStringLiteral(R"(https?://[^\s&<>"']+(?:&amp;[^\s&<>"']+)*)"),
                                  QRegularExpression::CaseInsensitiveOption);

// What a sentence puts after an address rather than what an address ends in.
bool trailing_punctuation(QChar c) {
  return QStringLiteral(".,;:!?)]}").contains(c);
}

}  // namespace

QString linked_text(const QString& plain) {
  const QString escaped = plain.toHtmlEscaped();
  QString out;
  out.reserve(escaped.size());
  qsizetype done = 0;
  auto it = kAddress.globalMatch(escaped);
  while (it.hasNext()) {
    const auto match = it.next();
    QString address = match.captured();
    while (!address.isEmpty() && trailing_punctuation(address.back())) address.chop(1);
    // "https://" alone names nothing.
    if (address.size() <= address.indexOf(QLatin1String("://")) + 3) continue;
    out += escaped.mid(done, match.capturedStart() - done);
    out += QStringLiteral("<a href=\"") + address + QStringLiteral("\">") + address +
           QStringLiteral("</a>");
    done = match.capturedStart() + address.size();
  }
  out += escaped.mid(done);
  out.replace(u'\n', QStringLiteral("<br>"));
  return out;
}

}  // namespace tolvena::app
