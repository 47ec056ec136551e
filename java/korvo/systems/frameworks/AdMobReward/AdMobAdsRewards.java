package korvo.systems.frameworks.AdMobReward;

/** The rewarded video network's callbacks into the game. */
public final class AdMobAdsRewards {
    private AdMobAdsRewards() {}

    public static native void giveReward();

    public static native void rewardNotAvailable();
}
