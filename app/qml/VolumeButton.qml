import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// The volume symbol; a click opens a slider above it.
IconButton {
    id: button

    property alias popupShown: popup.visible

    objectName: "volumeButton"
    tip: "Volume"
    iconName: Format.volumeIcon(App.playback.volume)
    tint: Theme.palette.windowText
    implicitWidth: 22
    padding: 3
    onClicked: popup.visible ? popup.close() : popup.open()

    Popup {
        id: popup
        objectName: "volumePopup"
        y: -implicitHeight - 6
        x: Math.round((button.width - implicitWidth) / 2)
        leftPadding: 12
        rightPadding: 12
        topPadding: 10
        bottomPadding: 10
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

        contentItem: RowLayout {
            spacing: 8
            SymbolIcon {
                iconName: "audio-volume-low"
            }
            Slider {
                objectName: "volumeSlider"
                from: 0
                to: 1
                value: App.playback.volume
                Layout.preferredWidth: 140
                stepSize: 0.05
                Accessible.name: "Volume"
                Accessible.onIncreaseAction: { increase(); moved() }
                Accessible.onDecreaseAction: { decrease(); moved() }
                onMoved: App.playback.setVolume(value)
                // A value set from outside (a screen reader) sets the volume too.
                onValueChanged: if (!pressed && Math.abs(value - App.playback.volume) > 0.0001) App.playback.setVolume(value)
            }
            SymbolIcon {
                iconName: "audio-volume-high"
            }
        }
    }
}
