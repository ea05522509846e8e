pragma Singleton
import QtQuick

// Sizes and the fixed colours of the screens; everything else comes from the
// system palette, so the window follows the desktop's light or dark look.
QtObject {
    id: theme

    readonly property SystemPalette palette: SystemPalette { colorGroup: SystemPalette.Active }
    readonly property SystemPalette disabledPalette: SystemPalette {
        colorGroup: SystemPalette.Disabled
    }
    readonly property bool dark: palette.window.hslLightness < 0.5

    // The playing row, a liked heart.
    readonly property color nowPlayingOrange: Qt.rgba(1.0, 0.33, 0.0, 1.0)
    readonly property color repostGreen: Qt.rgba(0.27, 0.82, 0.38, 1.0)
    readonly property color signedInGreen: dark ? "#30d158" : "#28a745"
    readonly property color errorRed: Qt.rgba(1.0, 0.23, 0.19, 1.0)
    // Secondary text and symbols: the text colour, toned down.
    readonly property color secondary: Qt.rgba(palette.windowText.r, palette.windowText.g,
                                               palette.windowText.b, dark ? 0.62 : 0.58)
    readonly property color divider: Qt.rgba(palette.windowText.r, palette.windowText.g,
                                             palette.windowText.b, dark ? 0.16 : 0.14)
    readonly property color accent: palette.highlight
    readonly property color hover: Qt.rgba(palette.windowText.r, palette.windowText.g,
                                           palette.windowText.b, 0.06)
    // The detail screens' background, and the sidebar's and player bar's.
    readonly property color contentBackground: palette.base
    readonly property color chromeBackground: palette.window

    // Font sizes in points, from the desktop's font (the application's
    // default, as the window opens), so that a larger desktop font makes
    // every text larger: body text is the desktop's size, the others keep
    // their ratios to it.
    readonly property real bodySize: Application.font.pointSize > 0
        ? Application.font.pointSize
        // A font given in pixels: 72 points to the inch at 96 pixels.
        : Application.font.pixelSize * 72 / 96
    readonly property real titleSize: bodySize * 17 / 13
    readonly property real calloutSize: bodySize * 12 / 13
    readonly property real captionSize: bodySize * 11 / 13
    readonly property real badgeSize: bodySize * 9 / 13
    // The width of a time ("00:03:07") in captions, so that a column of
    // them lines up and a larger font does not push them into their
    // neighbours.
    readonly property real timeWidth: Math.max(64, Math.ceil(timeMetrics.advanceWidth) + 4)
    readonly property TextMetrics timeMetrics: TextMetrics {
        font.pointSize: theme.captionSize
        text: "00:00:00"
    }

    // Where the bundled fallback of each desktop icon lives.
    function iconSource(name) { return name ? "qrc:/Tolvena/icons/" + name + ".svg" : "" }
}
