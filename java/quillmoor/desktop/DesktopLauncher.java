package quillmoor.desktop;

/**
 * Starts the game on desktop the way the app does on a device: the JVM
 * loads the game's library (which runs its load hook) and the game runs on
 * this, the JVM's main, thread.
 */
public final class DesktopLauncher {
    private DesktopLauncher() {}

    /** Runs the game with its command line; returns its exit code. */
    private static native int run(String[] args);

    public static void loadLibrary() {
        System.loadLibrary("quillmoor");
    }

    public static void main(String[] args) {
        loadLibrary();
        System.exit(run(args));
    }
}
