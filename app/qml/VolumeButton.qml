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
    iconName: Format.volumeIcon(App.player.volume)
    tint: Theme.palette.windowText
    implicitWidth: 30
    onClicked: popup.visible ? popup.close() : popup.open()

    Popup {
        id: popup
        objectName: "volumePopup"
        y: -height - 6
        x: Math.round((button.width - width) / 2)
        padding: 0
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

        contentItem: RowLayout {
            spacing: 8
            SymbolIcon {
                iconName: "audio-volume-low"
                Layout.leftMargin: 12
            }
            Slider {
                objectName: "volumeSlider"
                from: 0
                to: 1
                value: App.player.volume
                Layout.preferredWidth: 140
                Layout.topMargin: 10
                Layout.bottomMargin: 10
                Accessible.name: "Volume"
                onMoved: App.player.setVolume(value)
            }
            SymbolIcon {
                iconName: "audio-volume-high"
                Layout.rightMargin: 12
            }
        }
    }
}
