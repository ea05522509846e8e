import QtQuick
import Tolvena

// A square image loaded in the background, with a symbol standing in while it
// loads, when it fails and when there is no usable address.
Item {
    id: root

    property string url
    property real radius: 4
    // What lies behind the artwork: the rounded corners are cut by painting it.
    property color backdrop: Theme.contentBackground
    property string placeholderIcon: "audio-x-generic"
    property color placeholderColor: Theme.secondary
    property real fillOpacity: 0.15
    readonly property bool loaded: image.status === Image.Ready

    implicitWidth: 36
    implicitHeight: 36

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: Theme.secondary
        opacity: root.fillOpacity
        visible: root.fillOpacity > 0
    }
    SymbolIcon {
        anchors.centerIn: parent
        iconName: root.placeholderIcon
        size: root.fillOpacity > 0 ? Math.round(root.width * 0.5) : root.width
        color: root.placeholderColor
        visible: !root.loaded
    }
    Image {
        id: image
        anchors.fill: parent
        // Through the core's artwork store: downloaded once, kept on disk.
        source: Format.isUrl(root.url) ? "image://artwork/" + encodeURIComponent(root.url) : ""
        asynchronous: true
        cache: true
        sourceSize.width: root.width
        sourceSize.height: root.height
        fillMode: Image.PreserveAspectCrop
        smooth: true
        visible: root.loaded
    }
    // Cuts the corners by painting the backdrop around a rounded hole: one
    // rectangle, cheap on every scene graph backend, no layer per row.
    Rectangle {
        // Wide enough to cover the corners of a large radius: a square's
        // corner lies (sqrt(2) - 1) of the radius beyond the circle.
        readonly property real edge: Math.max(4, Math.ceil(root.radius * 0.42))
        anchors.fill: parent
        anchors.margins: -edge
        radius: root.radius + edge
        color: "transparent"
        border.width: edge
        border.color: root.backdrop
        antialiasing: true
        visible: root.loaded && root.radius > 0
    }
}
