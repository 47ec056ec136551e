package quillmoor.app;

import java.io.File;

import korvo.systems.framework.KorvoFrameworkFunctions;

/** The activity's side of sharing, for desktop and tests. */
public final class AppActivity {
    private AppActivity() {}

    public static native void ScaleRunningView(boolean flag);

    /** Shares a saved screenshot; here it only checks the file and names it. */
    public static void shareImage(String path) {
        boolean exists = path != null && new File(path).isFile();
        KorvoFrameworkFunctions.note("shareImage", exists ? path : path + ": no such file");
        System.out.println(exists ? "[activity] sharing " + path
                                  : "[activity] nothing to share at " + path);
    }

    public static void addImageToGallery(String path) {
        boolean exists = path != null && new File(path).isFile();
        KorvoFrameworkFunctions.note("addImageToGallery", exists ? path : path + ": no such file");
    }
}
