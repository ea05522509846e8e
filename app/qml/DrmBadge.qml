import QtQuick
import Tolvena

// Marks a track the service only offers encrypted.
Badge {
    text: "DRM"
    explanation: "DRM-protected - SoundCloud only serves this track as encrypted HLS, which tolvena can't play"
}
