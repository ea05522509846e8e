import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// One person in a list: avatar, name with the verified mark, their full name
// and followers. A click opens their page.
Item {
    id: row

    required property int index
    required property double userId
    required property string username
    required property string fullName
    required property string avatarUrl
    required property bool verified
    required property string followersText

    signal activated()

    readonly property string details: fullName !== "" ? fullName + " · " + followersText
                                                       : followersText

    width: ListView.view ? ListView.view.width : implicitWidth
    implicitWidth: 480
    implicitHeight: Math.max(48, texts.implicitHeight + 10)

    Accessible.role: Accessible.ListItem
    Accessible.name: username
    Accessible.description: (verified ? "Verified, " : "") + details
    Accessible.onPressAction: row.activated()
    ListView.onPooled: visible = false
    ListView.onReused: visible = true

    readonly property color background: mouse.containsMouse
        ? Qt.tint(Theme.contentBackground, Theme.hover) : Theme.contentBackground

    Rectangle {
        anchors.fill: parent
        color: row.background
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 1
        color: "transparent"
        border.width: 2
        border.color: Theme.accent
        radius: 3
        visible: row.ListView.isCurrentItem && row.ListView.view.activeFocus
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.activated()
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 10

        Artwork {
            backdrop: row.background
            url: row.avatarUrl
            radius: 18
            placeholderIcon: "avatar-default"
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
        }
        ColumnLayout {
            id: texts
            spacing: 1
            Layout.fillWidth: true
            RowLayout {
                spacing: 4
                Layout.fillWidth: true
                TextMetrics {
                    id: nameMetrics
                    font: nameLabel.font
                    text: nameLabel.text
                }
                Label {
                    id: nameLabel
                    objectName: "personName"
                    text: row.username
                    font.pointSize: Theme.bodySize
                    color: Theme.palette.text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Layout.fillWidth: true
                    Layout.maximumWidth: Math.ceil(nameMetrics.advanceWidth) + 1
                }
                SymbolIcon {
                    id: mark
                    visible: row.verified
                    iconName: "tolvena-verified"
                    color: Theme.accent
                    size: 14
                }
                Item { Layout.fillWidth: true }
            }
            Label {
                text: row.details
                font.pointSize: Theme.captionSize
                color: Theme.secondary
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
        }
    }
}
