#include "components/CachedPanelStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionFrame>
#include <algorithm>

namespace {
constexpr std::size_t kMostPictures = 64;
}  // namespace

// The application's style by name: a proxy owns its base, so it cannot share the application's.
CachedPanelStyle::CachedPanelStyle(Ground ground)
    : QProxyStyle(QApplication::style()->name()), ground_(ground) {}

void CachedPanelStyle::Apply(QWidget* edit, Ground ground) {
  // One style per ground for all, owned by the application so that it goes before the
  // application's own.
  const auto make = [](Ground of) {
    auto* created = new CachedPanelStyle(of);
    created->setParent(qApp);
    return created;
  };
  static CachedPanelStyle* const onWindow = make(Ground::Window);
  static CachedPanelStyle* const onControl = make(Ground::Control);
  edit->setStyle(ground == Ground::Window ? onWindow : onControl);
  if (ground == Ground::Window) edit->setAttribute(Qt::WA_OpaquePaintEvent);
}

void CachedPanelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const {
  const auto* panel = qstyleoption_cast<const QStyleOptionFrame*>(option);
  if (element != PE_PanelLineEdit || !panel || option->rect.isEmpty()) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
  const QSize size = option->rect.size();
  const Look look{size,
                  int(option->state),
                  option->palette.cacheKey(),
                  panel->lineWidth,
                  panel->midLineWidth,
                  int(panel->features),
                  int(option->direction),
                  ratio};
  auto found = std::find_if(pictures_.begin(), pictures_.end(),
                            [&](const auto& entry) { return entry.first == look; });
  if (found == pictures_.end()) {
    // A few sizes and states are in use; palettes that are gone leave their pictures behind.
    if (pictures_.size() >= kMostPictures) pictures_.clear();
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(ground_ == Ground::Window ? option->palette.color(QPalette::Window)
                                           : QColor(Qt::transparent));
    QStyleOptionFrame at(*panel);
    at.rect = QRect(QPoint(0, 0), size);
    QPainter onPicture(&picture);
    QProxyStyle::drawPrimitive(element, &at, &onPicture, widget);
    onPicture.end();
    pictures_.emplace_back(look, picture);
    found = std::prev(pictures_.end());
  }
  painter->drawPixmap(option->rect.topLeft(), found->second);
}
