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
        names = wait_for(lambda: [r.name for r in app.sidebar_rows()][4:] or None,
                         "playlists in the sidebar", on_fail=app.log_tail)
        case.assertGreaterEqual(len(names), 5)
        case.assertEqual(names, playlists[:len(names)],
                         "the sidebar's playlists are not the library's, system ones first")


class SignInSheet(h.UiCase):

    def test_signing_in_on_the_service_page_fills_the_lists(self):
        s = h.standin()
        h.forget_credentials()
        app = h.App(s, h.fresh_profile("sheet"), name="sheet")
        app.start()
        wait_for(lambda: app.footer_text() == "Not signed in", "a signed-out window",
                 on_fail=app.log_tail)
        mark = s.mark()
        press(app.button("Sign in"))
        wait_for(lambda: h.find(app.acc, "push button", "Close"), "the sign-in sheet's Close button",
                 on_fail=app.log_tail)
        page = h.wait_for_optional(lambda: h.find(app.acc, name="Sign-in page"), timeout=10)
        if page is None:
            press(h.find(app.acc, "push button", "Close"))
            app.wait_gone("push button", "Close", what="the empty sheet to close")
            self.skipTest("the sign-in sheet has no web page in this build")

        email = wait_for(lambda: h.find(page, "entry", "Email address"),
                         "the page's email field", timeout=20, on_fail=app.log_tail)
        h.click_at(*h.centre(email))
        h.type_text("listener@example.com")
        password = h.find(page, "password text") or h.find(page, "entry", "Password")
        h.click_at(*h.centre(password))
        h.type_text("correct horse")
        h.press_key("Return")
        app.wait_gone(name="Sign-in page", timeout=30, what="the sheet to close after sign-in")
        wait_for(lambda: app.footer_text() not in (None, "Not signed in"),
                 "the footer to name the signed-in user", on_fail=app.log_tail)
        signed_in = [e for e in s.requests_since(mark, origin="web")
                     if e["method"] == "POST" and e["path"] == "/signin"]
        self.assertTrue(signed_in, "the page's form never reached the service")

        # The token the page set is the one the app now uses.
        app.token = next(iter(h.stored_token_values()), None)
        self.assertIsNotNone(app.token, "no token in the keyring after sign-in")
        app.user_id = s.api("/me", app.token)["id"]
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
            self.assertEqual([r.name for r in app.sidebar_rows()],
                             ["Stream", "Search", "Likes", "Queue"])

        app.stop()
        self.assertEqual(h.files_containing(app.profile, app.token), [],
                         "quitting wrote the token back")
        self.assertEqual(h.keyring_items(), "", "quitting wrote the token back")
