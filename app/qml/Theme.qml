pragma Singleton
import QtQuick

// Sizes and the fixed colours of the screens; everything else comes from the
// system palette, so the window follows the desktop's light or dark look.
QtObject {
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

    // Font sizes in device-independent pixels.
    readonly property int captionSize: 11
    readonly property int calloutSize: 12
    readonly property int bodySize: 13
    readonly property int titleSize: 17

    // Where the bundled fallback of each desktop icon lives.
    function iconSource(name) { return name ? "qrc:/Tolvena/icons/" + name + ".svg" : "" }
}
