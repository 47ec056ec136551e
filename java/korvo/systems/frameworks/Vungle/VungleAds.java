package korvo.systems.frameworks.Vungle;

public final class VungleAds {
    private VungleAds() {}

    public static native void rewardedVideoWasViewedVungle(boolean viewed);
}
