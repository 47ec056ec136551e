package quillmoor.desktop;

/**
 * What a phone's system does when another screen (a video) opens over the
 * game: the game goes to the background under it, and comes back when it
 * closes. On desktop the game draws the covering screen itself, as a
 * dimmed frame with one line of text.
 */
public final class DesktopScreen {
    private DesktopScreen() {}

    private static native void cover(String line);

    private static native void uncover();

    /** Puts a screen showing line over the game; false without the game's library. */
    public static boolean open(String line) {
        try {
            cover(line);
            return true;
        } catch (UnsatisfiedLinkError e) {
            return false;
        }
    }

    /** Takes the screen away again. */
    public static void close() {
        try {
            uncover();
        } catch (UnsatisfiedLinkError e) {
            // Nothing was covered.
        }
    }
}
