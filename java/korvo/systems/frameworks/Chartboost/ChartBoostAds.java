package korvo.systems.frameworks.Chartboost;

public final class ChartBoostAds {
    private ChartBoostAds() {}

    public static native void rewardVideowasViewedChartboost(boolean viewed);

    public static native void FullscreenAdPreloaded(boolean loaded);
}
