/*
 * Counts the live Busy guards and signals only when the count leaves or reaches zero: going from 1
 * to 2 emits nothing.
 */
#include "core/LoadingOverlay.h"

LoadingOverlay::Busy::Busy(LoadingOverlay *overlay) : m_overlay(overlay)
{
    if (m_overlay)
        m_overlay->add(1);
}

LoadingOverlay::Busy &LoadingOverlay::Busy::operator=(Busy &&other) noexcept
{
    if (this != &other) {
        release();
        m_overlay = std::move(other.m_overlay);
        other.m_overlay = nullptr;
    }
    return *this;
}

void LoadingOverlay::Busy::release()
{
    if (LoadingOverlay *overlay = m_overlay.data()) {
        // Cleared first, so a repeated release, such as the destructor's, cannot count down twice.
        m_overlay = nullptr;
        overlay->add(-1);
    }
}

void LoadingOverlay::add(int delta)
{
    const bool wasShown = isShown();
    m_running = std::max(0, m_running + delta);
    if (isShown() != wasShown)
        Q_EMIT shownChanged();
}
