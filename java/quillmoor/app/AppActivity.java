package quillmoor.app;

import java.io.File;

import korvo.systems.framework.KorvoFrameworkFunctions;

/** The activity's side of sharing, for desktop and tests. */
public final class AppActivity {
    private AppActivity() {}

    public static native void ScaleRunningView(boolean flag);

    /**
     * Shares a saved screenshot. A phone opens its share sheet; here the
     * picture stays where the game saved it, and one line says where.
     */
    public static void shareImage(String path) {
        boolean exists = path != null && new File(path).isFile();
        KorvoFrameworkFunctions.note("shareImage", exists ? path : path + ": no such file");
        KorvoFrameworkFunctions.print(KorvoFrameworkFunctions.ECHO_PLAYER,
                exists ? "Shared: " + new File(path).getAbsolutePath() : "Nothing shared: no picture at " + path);
    }

    public static void addImageToGallery(String path) {
        boolean exists = path != null && new File(path).isFile();
        KorvoFrameworkFunctions.note("addImageToGallery", exists ? path : path + ": no such file");
    }
}
