/*
 * Turns link texts into targets for the shell, adapts the link finder to Qt types and passes on
 * changes of the visited list.
 */
#include "ui/UriHighlighter.h"

#include <QLatin1String>
#include <string_view>

#include "ui/VisitedLinks.h"

QVector<UriLink> FindLinks(const QString& line) {
  // The view points into the string's own UTF-16 data, so nothing is converted or copied for the
  // search.
  const std::vector<UriLink> links = FindLinks(std::u16string_view(
      reinterpret_cast<const char16_t*>(line.utf16()), static_cast<std::size_t>(line.size())));
  return QVector<UriLink>(links.begin(), links.end());
}

QString LinkTarget(const QString& linkText, UriLink::Kind kind) {
  switch (kind) {
    case UriLink::Email:
      // The text of an e-mail link may already carry the scheme, in any case of letters; a second
      // prefix would spoil it.
      if (linkText.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) return linkText;
      return QLatin1String("mailto:") + linkText;
    case UriLink::Www:
      return QLatin1String("http://") + linkText;
    case UriLink::Scheme:
      break;
  }
  return linkText;
}

UriHighlighter::UriHighlighter(QObject* parent) : QObject(parent) {}

void UriHighlighter::SetVisitedSource(VisitedLinks* visited) {
  // The guarded pointer is null once the old list is destroyed, and then there is nothing to
  // disconnect.
  if (visitedSource_) disconnect(visitedSource_, nullptr, this, nullptr);
  visitedSource_ = visited;
  if (visited) connect(visited, &VisitedLinks::Changed, this, &UriHighlighter::VisitedChanged);
  emit VisitedChanged();
}

bool UriHighlighter::IsVisited(const QString& linkText) const {
  return visitedSource_ && visitedSource_->Contains(linkText);
}
