#pragma once
#include "core/SettingsRecords.h"

namespace velmora::test {

// The menus' colours in the settings record gGlobalColors, where the console
// reads them each time a menu opens; the old ones come back at the end of the scope.
class GlobalMenuColours {
public:
    GlobalMenuColours(qint32 fore, qint32 highlight)
        : m_fore(gGlobalColors.MenuForeCol), m_highlight(gGlobalColors.MenuHighlightCol) {
        gGlobalColors.MenuForeCol = fore;
        gGlobalColors.MenuHighlightCol = highlight;
    }
    ~GlobalMenuColours() {
        gGlobalColors.MenuForeCol = m_fore;
        gGlobalColors.MenuHighlightCol = m_highlight;
    }
    GlobalMenuColours(const GlobalMenuColours&) = delete;
    GlobalMenuColours& operator=(const GlobalMenuColours&) = delete;

private:
    qint32 m_fore, m_highlight;
};

}  // namespace velmora::test
