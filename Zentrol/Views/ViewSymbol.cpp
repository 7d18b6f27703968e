#include "Zentrol/Views/ViewSymbol.h"

#include <QHash>
#include <QPainter>

#include "halvora/HalvoraSymbol.h"

namespace zentrol {

namespace {

// Outlines on a 24 × 24 grid; "C" is the colour and "W" the stroke width.
const QHash<QString, QString>& outlines()
{
    static const QHash<QString, QString> table = {
        {"square.grid.2x2",
         R"(<path d="M5.5 3.5h3.5a2 2 0 0 1 2 2v3.5a2 2 0 0 1-2 2H5.5a2 2 0 0 1-2-2V5.5a2 2 0 0 1 2-2zM15 3.5h3.5a2 2 0 0 1 2 2v3.5a2 2 0 0 1-2 2H15a2 2 0 0 1-2-2V5.5a2 2 0 0 1 2-2z)"
         R"(M5.5 13h3.5a2 2 0 0 1 2 2v3.5a2 2 0 0 1-2 2H5.5a2 2 0 0 1-2-2V15a2 2 0 0 1 2-2zM15 13h3.5a2 2 0 0 1 2 2v3.5a2 2 0 0 1-2 2H15a2 2 0 0 1-2-2V15a2 2 0 0 1 2-2z" fill="none" stroke="C" stroke-width="W"/>)"},
        {"list.bullet.rectangle",
         R"(<path d="M5 4h14a2 2 0 0 1 2 2v12a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V6a2 2 0 0 1 2-2zM10.5 9h6.5M10.5 12h6.5M10.5 15h6.5" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"
         R"(<circle cx="7.3" cy="9" r="1" fill="C"/><circle cx="7.3" cy="12" r="1" fill="C"/><circle cx="7.3" cy="15" r="1" fill="C"/>)"},
        {"point.3.connected.trianglepath.dotted",
         R"(<path d="M10.3 6.8l-3.6 8.5M13.7 6.8l3.6 8.5M8.5 18.5h7" fill="none" stroke="C" stroke-width="W" stroke-dasharray="1.6 1.8" stroke-linecap="round"/>)"
         R"(<circle cx="12" cy="5" r="2.3" fill="none" stroke="C" stroke-width="W"/><circle cx="5.5" cy="18.5" r="2.3" fill="none" stroke="C" stroke-width="W"/><circle cx="18.5" cy="18.5" r="2.3" fill="none" stroke="C" stroke-width="W"/>)"},
        {"folder.badge.gearshape",
         R"(<path d="M12 19H5a2 2 0 0 1-2-2V6.5a2 2 0 0 1 2-2h4l2 2.2h8a2 2 0 0 1 2 2V11" fill="none" stroke="C" stroke-width="W" stroke-linejoin="round" stroke-linecap="round"/>)"
         R"(<path d="M18 13v1.3M18 19.7V21M14 17h1.3M20.7 17H22M15.2 14.2l.9.9M19.9 18.9l.9.9M15.2 19.8l.9-.9M19.9 15.1l.9-.9" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"
         R"(<circle cx="18" cy="17" r="2" fill="none" stroke="C" stroke-width="W"/>)"},
        {"rocket",
         R"(<path d="M12 2.8c3 2.2 4.3 5.6 4 9.7l-1.8 3.3H9.8L8 12.5c-.3-4.1 1-7.5 4-9.7zM8.2 12.2L5 15.2l1 4 3.5-2.6M15.8 12.2l3.2 3 -1 4-3.5-2.6M10.5 19.2L12 21.3l1.5-2.1" fill="none" stroke="C" stroke-width="W" stroke-linejoin="round" stroke-linecap="round"/>)"
         R"(<circle cx="12" cy="9" r="1.6" fill="none" stroke="C" stroke-width="W"/>)"},
        {"network",
         R"(<circle cx="12" cy="12" r="8.5" fill="none" stroke="C" stroke-width="W"/>)"
         R"(<path d="M12 3.5c-2.6 2.4-3.8 5.2-3.8 8.5s1.2 6.1 3.8 8.5M12 3.5c2.6 2.4 3.8 5.2 3.8 8.5s-1.2 6.1-3.8 8.5M3.5 12h17M5 7.5h14M5 16.5h14" fill="none" stroke="C" stroke-width="W"/>)"},
        {"wand.and.stars",
         R"(<path d="M4 20L15 9M13.3 7.3l3.4 3.4" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"
         R"(<path d="M18 2.5l.8 1.9 1.9.8-1.9.8-.8 1.9-.8-1.9-1.9-.8 1.9-.8zM8.5 3l.6 1.4 1.4.6-1.4.6-.6 1.4-.6-1.4-1.4-.6 1.4-.6zM19.5 12.5l.6 1.4 1.4.6-1.4.6-.6 1.4-.6-1.4-1.4-.6 1.4-.6z" fill="C"/>)"},
        {"list.bullet",
         R"(<path d="M9 6.5h11M9 12h11M9 17.5h11" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"
         R"(<circle cx="4.8" cy="6.5" r="1.4" fill="C"/><circle cx="4.8" cy="12" r="1.4" fill="C"/><circle cx="4.8" cy="17.5" r="1.4" fill="C"/>)"},
        {"square.stack.3d.up",
         R"(<path d="M12 3.5l8 4.2-8 4.2-8-4.2zM4 12l8 4.2 8-4.2M4 16.3l8 4.2 8-4.2" fill="none" stroke="C" stroke-width="W" stroke-linejoin="round" stroke-linecap="round"/>)"},
        {"command",
         R"(<path d="M9 9V6.5A2.5 2.5 0 1 0 6.5 9H17.5A2.5 2.5 0 1 0 15 6.5V17.5A2.5 2.5 0 1 0 17.5 15H6.5A2.5 2.5 0 1 0 9 17.5z" fill="none" stroke="C" stroke-width="W" stroke-linejoin="round"/>)"},
        {"sidebar.trailing",
         R"(<path d="M5 4.5h14a2 2 0 0 1 2 2v11a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-11a2 2 0 0 1 2-2zM15 4.5v15" fill="none" stroke="C" stroke-width="W"/>)"
         R"(<path d="M17 8h2M17 11h2" stroke="C" stroke-width="W" stroke-linecap="round"/>)"},
        {"pause.fill", R"(<rect x="6" y="4.5" width="4" height="15" rx="1.2" fill="C"/><rect x="14" y="4.5" width="4" height="15" rx="1.2" fill="C"/>)"},
        {"circle.fill", R"(<circle cx="12" cy="12" r="8" fill="C"/>)"},
        {"circle", R"(<circle cx="12" cy="12" r="7.5" fill="none" stroke="C" stroke-width="W"/>)"},
        {"triangle.fill", R"(<path d="M12 3.5l9 15.5H3z" fill="C" stroke="C" stroke-width="1.6" stroke-linejoin="round"/>)"},
        {"exclamationmark.octagon.fill",
         R"(<path d="M8.3 2.5h7.4l5.8 5.8v7.4l-5.8 5.8H8.3l-5.8-5.8V8.3z" fill="C"/>)"
         R"(<path d="M12 7v6" stroke="#FFFFFF" stroke-width="2.4" stroke-linecap="round"/><circle cx="12" cy="16.6" r="1.4" fill="#FFFFFF"/>)"},
        {"return",
         R"(<path d="M19 5v6.5a2.5 2.5 0 0 1-2.5 2.5H5M9 9.5L4.5 14 9 18.5" fill="none" stroke="C" stroke-width="W" stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"xmark.circle",
         R"(<circle cx="12" cy="12" r="8.5" fill="none" stroke="C" stroke-width="W"/><path d="M9 9l6 6M15 9l-6 6" stroke="C" stroke-width="W" stroke-linecap="round"/>)"},
        {"xmark.octagon",
         R"(<path d="M8.5 3.5h7l5 5v7l-5 5h-7l-5-5v-7z" fill="none" stroke="C" stroke-width="W" stroke-linejoin="round"/><path d="M9.3 9.3l5.4 5.4M14.7 9.3l-5.4 5.4" stroke="C" stroke-width="W" stroke-linecap="round"/>)"},
        {"pause.circle",
         R"(<circle cx="12" cy="12" r="8.5" fill="none" stroke="C" stroke-width="W"/><path d="M10 8.5v7M14 8.5v7" stroke="C" stroke-width="W" stroke-linecap="round"/>)"},
        {"play.circle",
         R"(<circle cx="12" cy="12" r="8.5" fill="none" stroke="C" stroke-width="W"/><path d="M10 8.3l5.5 3.7-5.5 3.7z" fill="C" stroke="C" stroke-width="1" stroke-linejoin="round"/>)"},
        {"info.circle",
         R"(<circle cx="12" cy="12" r="8.5" fill="none" stroke="C" stroke-width="W"/><path d="M12 11v5.5" stroke="C" stroke-width="W" stroke-linecap="round"/><circle cx="12" cy="7.8" r="1.1" fill="C"/>)"},
        {"line.3.horizontal.decrease.circle",
         R"(<circle cx="12" cy="12" r="8.5" fill="none" stroke="C" stroke-width="W"/>)"
         R"(<path d="M7.8 9.2h8.4M9.4 12h5.2M11 14.8h2" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"},
        {"arrow.right.circle",
         R"(<circle cx="12" cy="12" r="8.5" fill="none" stroke="C" stroke-width="W"/><path d="M7.5 12h8.5M12.5 8.5L16 12l-3.5 3.5" fill="none" stroke="C" stroke-width="W" stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"antenna.radiowaves.left.and.right",
         R"(<path d="M12 11v9.5M6.8 6.8a7.3 7.3 0 0 0 0 10.4M17.2 6.8a7.3 7.3 0 0 1 0 10.4M9.3 9.3a3.8 3.8 0 0 0 0 5.4M14.7 9.3a3.8 3.8 0 0 1 0 5.4" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/><circle cx="12" cy="12" r="1.4" fill="C"/>)"},
        {"xmark", R"(<path d="M6.5 6.5l11 11M17.5 6.5l-11 11" stroke="C" stroke-width="W" stroke-linecap="round"/>)"},
    };
    return table;
}

}  // namespace

bool ViewSymbol::has(const QString& name) { return outlines().contains(name) || HalvoraSymbol::has(name); }

void ViewSymbol::paint(QPainter& painter, const QString& name, const QRectF& rect, qreal pointSize, const QColor& color,
                       bool bold)
{
    const auto it = outlines().constFind(name);
    if (it == outlines().constEnd()) {
        HalvoraSymbol::paint(painter, name, rect, pointSize, color, bold);
        return;
    }
    HalvoraSymbol::paintOutline(painter, *it, rect, pointSize, color, bold);
}

}  // namespace zentrol
