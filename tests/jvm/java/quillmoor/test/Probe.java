package quillmoor.test;

/**
 * A method for each call shape the native helpers make. Each keeps what it
 * received as text, so a test can see the values exactly as Java got them.
 */
public final class Probe {
    private static String last = "";
    private static long count = 0;

    private Probe() {}

    private static synchronized void got(String method, Object... args) {
        StringBuilder b = new StringBuilder(method).append('(');
        for (int i = 0; i < args.length; i++) {
            if (i > 0) b.append(", ");
            b.append(args[i]);
        }
        last = b.append(')').toString();
        count++;
    }

    public static synchronized String last() {
        String out = last;
        last = "";
        return out;
    }

    public static synchronized long count() {
        return count;
    }

    public static int intText(String a) { got("intText", a); return 42; }

    public static int intTextBool(String a, boolean b) { got("intTextBool", a, b); return b ? 7 : 8; }

    public static void voidNone() { got("voidNone"); }

    public static void voidText(String a) { got("voidText", a); }

    public static void voidText2(String a, String b) { got("voidText2", a, b); }

    public static void voidText5(String a, String b, String c, String d, String e) {
        got("voidText5", a, b, c, d, e);
    }

    public static void voidTextBool(String a, boolean b) { got("voidTextBool", a, b); }

    public static void voidTextLong(String a, long b) { got("voidTextLong", a, b); }

    public static void voidText3Long(String a, String b, String c, long d) {
        got("voidText3Long", a, b, c, d);
    }

    public static void voidTextInt(String a, int b) { got("voidTextInt", a, b); }

    public static void voidBool(boolean a) { got("voidBool", a); }

    public static void voidInt(int a) { got("voidInt", a); }

    public static void voidFloat(float a) { got("voidFloat", a); }

    public static float floatNone() { got("floatNone"); return 2.5f; }

    public static boolean boolNone() { got("boolNone"); return true; }

    public static boolean boolInt(int a) { got("boolInt", a); return a % 2 != 0; }

    public static void thrower() { throw new IllegalStateException("boom"); }

    public static int intThrower(String a) { throw new IllegalArgumentException(a); }
}
