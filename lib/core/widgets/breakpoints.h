#pragma once

// Window classes by width in logical pixels, shared by every screen.
enum class WindowClass { mobile, tablet, desktop };

namespace breakpoints {
inline constexpr int desktop = 950;
inline constexpr int tablet = 600;
// Message cards sit at the bottom centre below this width, at the top right from it on.
inline constexpr int narrowMessages = 600;
// The sign-in road has its own steps.
inline constexpr int signInCompact = 250;
inline constexpr int signInMedium = 700;
inline constexpr int signInWide = 1100;
} // namespace breakpoints

constexpr WindowClass windowClassFor(int width) {
    if (width >= breakpoints::desktop) return WindowClass::desktop;
    if (width >= breakpoints::tablet) return WindowClass::tablet;
    return WindowClass::mobile;
}

// The window classes of the pages that tell a portrait tablet window from a landscape one.
enum class WindowLayout { mobile, tabletPortrait, tabletLandscape, desktop };

constexpr WindowLayout windowLayoutFor(int width, int height) {
    switch (windowClassFor(width)) {
    case WindowClass::desktop: return WindowLayout::desktop;
    case WindowClass::tablet: return width > height ? WindowLayout::tabletLandscape : WindowLayout::tabletPortrait;
    case WindowClass::mobile: break;
    }
    return WindowLayout::mobile;
}
