import QtQuick
import QtTest
import Tolvena
import TolvenaTest

// The player bar over the real player bridge; the audio system is the
// recording backend, played into through the fixture.
Item {
    id: root
    width: 1000
    height: 200

    Component { id: barComponent; PlayerBar { width: root.width } }

    TestCase {
        name: "PlayerBar"
        when: windowShown

        function child(item, name) { return findChild(item, name) }

        function test_1_nothing_playing() {
            const bar = createTemporaryObject(barComponent, root)
            verify(!App.playback.hasCurrent)
            compare(child(bar, "nowPlayingTitle").text, "Nothing playing")
            compare(child(bar, "nowPlayingArtist").text, "")
            verify(!child(bar, "currentActions").visible)
            const slider = child(bar, "positionSlider")
            verify(!slider.enabled)
            compare(slider.value, 0)
            compare(child(bar, "elapsed").text, "00:00:00")
            compare(child(bar, "total").text, "00:00:00")
            const play = child(bar, "playPauseButton")
            verify(play.enabled)
            const before = Fixture.backendCalls().length
            mouseClick(play)
            tryVerify(() => Fixture.backendCalls().slice(before).indexOf("toggle") >= 0)
            verify(!child(bar, "previousButton").enabled)
            verify(!child(bar, "nextButton").enabled)
        }

        function test_2_a_long_track_shows_hours() {
            const bar = createTemporaryObject(barComponent, root)
            Fixture.playerTrack(77, "Long Mix", "DJ Hours", 3725000)
            tryCompare(child(bar, "total"), "text", "01:02:05")
            compare(child(bar, "nowPlayingTitle").text, "Long Mix")
            compare(child(bar, "nowPlayingArtist").text, "DJ Hours")
            verify(child(bar, "currentActions").visible)
            verify(child(bar, "positionSlider").enabled)
            compare(child(bar, "positionSlider").to, 3725000)
            verify(!child(bar, "nowPlayingPreview").visible)
        }

        function test_2_a_preview_is_badged_and_runs_as_long_as_the_excerpt() {
            const bar = createTemporaryObject(barComponent, root)
            Fixture.playerTrack(78, "Snippet", "Label Act", 30000, true)
            tryVerify(() => child(bar, "nowPlayingPreview").visible)
            compare(child(bar, "total").text, "00:00:30")  // what plays, for the slider
            compare(child(bar, "nowPlayingPreview").Accessible.name,
                    "Preview - SoundCloud only serves an excerpt of this track, so tolvena plays just that part")
            Fixture.playerTrack(79, "Whole", "Label Act", 200000)
            tryVerify(() => !child(bar, "nowPlayingPreview").visible)
        }

        function test_3_volume_symbol_data() {
            return [
                { tag: "silent", volume: 0.0, icon: "audio-volume-muted" },
                { tag: "a third", volume: 0.34, icon: "audio-volume-medium" },
                { tag: "two thirds", volume: 0.67, icon: "audio-volume-high" },
                { tag: "quiet", volume: 0.2, icon: "audio-volume-low" },
            ]
        }
        function test_3_volume_symbol(data) {
            const bar = createTemporaryObject(barComponent, root)
            Fixture.playerVolume(data.volume)
            tryCompare(App.playback, "volume", data.volume)
            compare(child(bar, "volumeButton").iconName, data.icon)
        }

        function test_4_the_volume_popover_sets_the_volume_at_once() {
            const bar = createTemporaryObject(barComponent, root)
            const button = child(bar, "volumeButton")
            mouseClick(button)
            verify(button.popupShown)
            const slider = child(bar, "volumeSlider")
            verify(slider)
            const before = Fixture.backendCalls().length
            mouseClick(slider, slider.width * 0.75, slider.height / 2)
            tryVerify(() => Fixture.backendCalls().slice(before).some(c => c.startsWith("set_volume:")))
            tryVerify(() => App.playback.volume > 0.6 && App.playback.volume < 0.9)
            mouseClick(root, 5, 5)  // outside closes
            tryVerify(() => !button.popupShown)
        }

        function test_5_dragging_shows_at_once_and_seeks_after_a_pause() {
            const bar = createTemporaryObject(barComponent, root)
            Fixture.playerTrack(78, "Drag Me", "Scrubber", 600000)
            Fixture.playerPosition(0)
            const slider = child(bar, "positionSlider")
            tryVerify(() => slider.enabled && slider.to === 600000)
            const y = slider.height / 2
            const before = Fixture.backendCalls().length
            const seeks = () => Fixture.backendCalls().slice(before).filter(c => c.startsWith("seek_ms:"))

            mousePress(slider, slider.leftPadding + 2, y)
            mouseMove(slider, slider.width / 2, y)
            // The label follows the drag before any seek reaches the audio.
            verify(App.playback.posMs > 200000 && App.playback.posMs < 400000)
            compare(child(bar, "elapsed").text, Format.timeLabel(App.playback.posMs))
            mouseMove(slider, slider.width * 0.75, y)
            const dragged = App.playback.posMs
            verify(dragged > 400000)
            compare(seeks().length, 0)
            wait(30)
            compare(seeks().length, 0)
            // A report of the old position while dragging does not move it back.
            Fixture.playerPosition(1000)
            wait(20)
            compare(App.playback.posMs, dragged)
            tryVerify(() => seeks().length === 1, 1000)
            compare(seeks()[0], "seek_ms:" + dragged)
            mouseRelease(slider, slider.width * 0.75, y)
            wait(150)
            compare(seeks(), ["seek_ms:" + dragged])
        }

        function test_7_shuffle_and_repeat_are_toggles_a_screen_reader_hears() {
            const bar = createTemporaryObject(barComponent, root)
            const shuffle = child(bar, "shuffleButton")
            const repeat = child(bar, "repeatButton")
            compare(shuffle.Accessible.name, "Shuffle")
            compare(repeat.Accessible.name, "Repeat")
            verify(shuffle.Accessible.checkable && repeat.Accessible.checkable)
            const was = App.playback.shuffle
            mouseClick(shuffle)
            tryCompare(App.playback, "shuffle", !was)
            compare(shuffle.Accessible.checked, !was)
            mouseClick(shuffle)
            tryCompare(App.playback, "shuffle", was)
            // Repeat goes round off, all, one, and says which.
            compare(App.playback.repeat, "off")
            const seen = []
            for (let i = 0; i < 3; ++i) {
                const before = App.playback.repeat
                mouseClick(repeat)
                tryVerify(() => App.playback.repeat !== before)
                seen.push([App.playback.repeat, repeat.Accessible.description, repeat.Accessible.checked])
            }
            compare(seen, [["all", "Repeat the queue", true], ["one", "Repeat one track", true],
                           ["off", "Repeat off", false]])
        }

        function test_6_the_transient_error_shows_and_leaves() {
            const bar = createTemporaryObject(barComponent, root)
            const banner = child(bar, "transientError")
            Fixture.showError("Couldn't load track #5: network timed out")
            verify(banner.visible)
            compare(banner.message, "Couldn't load track #5: network timed out")
            Fixture.showError("Second")
            compare(banner.message, "Second")
            tryVerify(() => !banner.visible, 7000)
        }
    }
}
