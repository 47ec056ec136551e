package quillmoor.desktop;

import java.io.File;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

import korvo.systems.framework.KorvoFrameworkFunctions;

/**
 * Starts the game on desktop the way the app does on a device: the JVM
 * loads the game's library (which runs its load hook) and the game runs on
 * this, the JVM's main, thread.
 */
public final class DesktopLauncher {
    private DesktopLauncher() {}

    private static final String LIBRARY = "quillmoor";
    // Long enough for the last frame and the save; a game stuck longer is
    // left to the JVM's exit.
    private static final long STOP_WAIT_SECONDS = 10;

    private static final Object lock = new Object();
    private static boolean running;   // the game's loop has been entered
    private static boolean stopping;  // the JVM is shutting down
    private static final CountDownLatch finished = new CountDownLatch(1);

    /** Runs the game with its command line; returns its exit code. */
    private static native int run(String[] args);

    /** Asks the running game to end after its frame, as a stop signal does. Any thread. */
    private static native void stop();

    public static void loadLibrary() {
        System.loadLibrary(LIBRARY);
    }

    public static void main(String[] args) {
        List<String> words = Arrays.asList(args);
        KorvoFrameworkFunctions.setEcho(words.contains("--quiet") ? KorvoFrameworkFunctions.ECHO_NOTHING
                : words.contains("--headless") || words.contains("--verbose") ? KorvoFrameworkFunctions.ECHO_ALL
                : KorvoFrameworkFunctions.ECHO_PLAYER);
        // A video a player sits through; -Dquillmoor.videoMillis=N changes it.
        KorvoFrameworkFunctions.setRewardDelayMillis(Long.getLong("quillmoor.videoMillis", 3000));
        try {
            loadLibrary();
        } catch (UnsatisfiedLinkError e) {
            System.err.println("quillmoor: " + whyNoLibrary(e));
            System.exit(1);
        }
        // SIGTERM, SIGINT and SIGHUP belong to the JVM: its exit would pull
        // the library away under running frames, so the hook lets the game
        // finish (save, close the window and sound) first.
        Runtime.getRuntime().addShutdownHook(new Thread(DesktopLauncher::stopAndWait, "quillmoor-stop"));
        synchronized (lock) {
            if (stopping) return;
            running = true;
        }
        int code;
        try {
            code = run(args);
        } finally {
            finished.countDown();
        }
        System.exit(code);
    }

    private static void stopAndWait() {
        synchronized (lock) {
            stopping = true;
            if (!running) return;
        }
        stop();
        try {
            finished.await(STOP_WAIT_SECONDS, TimeUnit.SECONDS);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    // One line: which file, and the folders looked in or why it did not load.
    private static String whyNoLibrary(UnsatisfiedLinkError e) {
        String file = System.mapLibraryName(LIBRARY);
        String path = System.getProperty("java.library.path", "");
        for (String dir : path.split(File.pathSeparator)) {
            if (dir.isEmpty()) continue;
            File f = new File(dir, file);
            if (f.isFile()) {
                String why = String.valueOf(e.getMessage()).replace('\n', ' ');
                return "can't load the game library " + f.getAbsolutePath() + ": " + why;
            }
        }
        return "no game library " + file + " in java.library.path (" + path + ")";
    }
}
