package korvo.systems.frameworks.AdColony;

public final class AdColonyAds {
    private AdColonyAds() {}

    public static native void rewardedVideoWasViewedAdcolony(boolean viewed);
}
