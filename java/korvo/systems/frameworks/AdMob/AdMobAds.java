package korvo.systems.frameworks.AdMob;

public final class AdMobAds {
    private AdMobAds() {}

    public static native void FullscreenAdPreloaded(boolean loaded);
}
