#include "core/LoadingOverlay.h"

void LoadingOverlay::show()
{
    if (m_shown)
        return;
    m_shown = true;
    Q_EMIT shownChanged();
}

void LoadingOverlay::hide()
{
    if (!m_shown)
        return;
    m_shown = false;
    Q_EMIT shownChanged();
}
