package quillmoor.desktop;

import korvo.systems.framework.KorvoFrameworkFunctions;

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
        // A video a player sits through; -Dquillmoor.videoMillis=N changes it.
        KorvoFrameworkFunctions.setRewardDelayMillis(Long.getLong("quillmoor.videoMillis", 3000));
        loadLibrary();
        System.exit(run(args));
    }
}
