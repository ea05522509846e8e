"""Signing in and out: the sheet with the service's own page, the lists that
fill once signed in, and a sign-out that empties them and leaves nothing of
the token behind, neither in the keyring nor in the fallback files."""

import harness as h
from harness import press, wait_for


def assert_lists_fill(case, app, s):
    """The stream, likes and sidebar playlists show what the service has,
    in its order."""
    stream = [it["track"] for it in s.api("/stream", app.token, limit=40)["collection"]
              if it.get("track")]
    likes = [it["track"] for it in s.api(f"/users/{app.user_id}/likes", app.token,
                                         limit=40)["collection"] if it.get("track")]
    library = s.api_all("/me/library/all", app.token)
    playlists = ([it["system_playlist"]["title"] for it in library if it.get("system_playlist")] +
                 [it["playlist"]["title"] for it in library if it.get("playlist")])

    for screen, expected in (("Stream", stream), ("Likes", likes)):
        with case.subTest(screen=screen):
            app.go(screen)
            shown = [r.name for r in app.list_rows(screen, minimum=8)]
            wanted = [t["title"] for t in expected[:len(shown)]]
            case.assertTrue(all(n.startswith(t + ", ") for n, t in zip(shown, wanted)),
                            f"{screen} shows {shown}, the service has {wanted}")
    with case.subTest(screen="sidebar playlists"):
        names = wait_for(lambda: [r.name for r in app.sidebar_rows()][len(BROWSE):] or None,
                         "playlists in the sidebar", on_fail=app.log_tail)
        case.assertGreaterEqual(len(names), 5)
        case.assertEqual(names, playlists[:len(names)],
                         "the sidebar's playlists are not the library's, system ones first")


# The sidebar's fixed rows, above the playlists.
BROWSE = ["Stream", "Search", "Likes", "Following", "Recently played", "Queue"]


class SignInSheet(h.UiCase):

    def test_signing_in_on_the_service_page_fills_the_lists(self):
        s = h.standin()
        h.forget_credentials()
        app = h.App(s, h.fresh_profile("sheet"), name="sheet")
        app.start()
        wait_for(lambda: app.footer_text() == "Not signed in", "a signed-out window",
                 on_fail=app.log_tail)
        page = app.sign_in_page()
        with self.subTest("the page's form reaches a screen reader"):
            wait_for(lambda: h.find(page, "entry", "Email address", only_showing=False) or
                     h.find(page, "text", "Email address", only_showing=False),
                     "the email field in the accessible tree", timeout=5)

        mark = s.mark()
        app.fill_sign_in_form("listener@example.com", "correct horse")
        wait_for(lambda: h.find(app.acc, "document web", only_showing=False) is None,
                 "the sheet to close after sign-in", timeout=30, on_fail=app.log_tail)
        self.assertTrue(any(e["method"] == "POST" and e["path"] == "/signin"
                            for e in s.requests_since(mark, origin="web")),
                        "the page's form never reached the service")
        tokens = wait_for(h.stored_token_values, "the captured token in the keyring")
        app.token = tokens[0]
        me = s.api("/me", app.token)
        app.user_id = me["id"]
        wait_for(lambda: app.footer_text() == me["username"], f"the footer to name {me['username']!r}",
                 on_fail=app.log_tail)
        assert_lists_fill(self, app, s)
        app.stop()


class Account(h.UiCase):

    @classmethod
    def setUpClass(cls):
        cls.s = h.standin()
        cls.app = h.signed_in_app("account")

    def running(self):
        if not self.app.alive():
            self.app.start()
        return self.app

    def test_lists_fill_from_stored_credentials_in_the_service_order(self):
        app = self.running()
        me = self.s.api("/me", app.token)["username"]
        wait_for(lambda: app.footer_text() == me, f"the footer to name {me!r}",
                 on_fail=app.log_tail)
        assert_lists_fill(self, app, self.s)

    def test_sign_out_empties_the_lists_and_forgets_the_token(self):
        app = self.running()
        app.go("Stream")
        app.list_rows("Stream", minimum=3)
        # The token moved from the fallback file into the keyring on start.
        wait_for(lambda: app.token in h.stored_token_values(), "the token in the keyring")

        press(app.button("Sign out"))
        wait_for(lambda: app.footer_text() == "Not signed in", 'the footer to say "Not signed in"',
                 on_fail=app.log_tail)
        app.wait("push button", "Sign in")

        with self.subTest("the keyring and the fallback files forget the token"):
            wait_for(lambda: h.keyring_items() == "", "the keyring to hold nothing of Tolvena",
                     on_fail=lambda: "\n" + h.keyring_items())
            self.assertEqual(h.files_containing(app.profile, app.token), [],
                             "the token is still in the app's files")
        for screen in ("Stream", "Likes"):
            with self.subTest(f"the {screen} screen empties"):
                app.go(screen)
                wait_for(lambda: app.find("list", screen) is None, f"{screen} to list nothing",
                         timeout=5)
                app.wait("label", "Nothing here yet.", what=f"the empty {screen} screen")
        with self.subTest("the sidebar drops the playlists"):
            self.assertEqual([r.name for r in app.sidebar_rows()], BROWSE)

        app.stop()
        self.assertEqual(h.files_containing(app.profile, app.token), [],
                         "quitting wrote the token back")
        self.assertEqual(h.keyring_items(), "", "quitting wrote the token back")
