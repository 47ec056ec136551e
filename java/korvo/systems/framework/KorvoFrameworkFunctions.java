package korvo.systems.framework;

import java.util.ArrayList;
import java.util.List;

import korvo.systems.frameworks.AdMobReward.AdMobAdsRewards;
import quillmoor.desktop.DesktopScreen;

/**
 * The kit the game calls for ads, game services, sharing and analytics.
 * On desktop and in tests there are no ad networks: every call is printed
 * and kept in a list, and the rewarded video plays the network's part by
 * calling the game back from a thread of its own.
 */
public final class KorvoFrameworkFunctions {
    private static final List<String> calls = new ArrayList<>();

    // Whether a rewarded video can be shown; false reports it unavailable.
    private static volatile boolean rewardedVideoAvailable = !Boolean.getBoolean("quillmoor.noVideos");
    // How long the "video" plays before the reward is granted (the desktop
    // launcher makes it a few seconds).
    private static volatile long rewardDelayMillis = 1000;

    private static final long REWARD_AFTER_CLOSE_MILLIS = 200;

    /** What the desktop prints: nothing, lines a player needs, or every call too. */
    public static final int ECHO_NOTHING = 0;
    public static final int ECHO_PLAYER = 1;
    public static final int ECHO_ALL = 2;
    private static volatile int echo = ECHO_ALL;

    private KorvoFrameworkFunctions() {}

    // --- for the desktop and tests ---

    public static void note(String method, Object... args) {
        StringBuilder line = new StringBuilder(method).append('(');
        for (int i = 0; i < args.length; i++) {
            if (i > 0) line.append(", ");
            line.append(args[i]);
        }
        line.append(')');
        String text = line.toString();
        synchronized (calls) {
            calls.add(text);
        }
        print(ECHO_ALL, "[kit] " + text);
    }

    public static void setEcho(int level) {
        echo = level;
    }

    /** Prints a line when the echo shows lines of that level. */
    public static void print(int level, String line) {
        if (level <= echo) System.out.println(line);
    }

    /** The calls received so far, oldest first; the list is emptied. */
    public static String[] takeCalls() {
        synchronized (calls) {
            String[] out = calls.toArray(new String[0]);
            calls.clear();
            return out;
        }
    }

    public static void setRewardedVideoAvailable(boolean available) {
        rewardedVideoAvailable = available;
    }

    public static void setRewardDelayMillis(long millis) {
        rewardDelayMillis = millis;
    }

    // --- the game's callbacks ---

    public static native void scaleUpView(int value);

    public static native void scaleDownView();

    // --- game services ---

    public static void gameServicesSignIn() { note("gameServicesSignIn"); }

    public static void gameServicesSignOut() { note("gameServicesSignOut"); }

    public static boolean isSignedIn() {
        note("isSignedIn");
        return false;
    }

    public static void submitScore(String leaderboardID, long score) {
        note("submitScore", leaderboardID, score);
    }

    public static void unlockAchievement(String achievementID) {
        note("unlockAchievement", achievementID);
    }

    public static void incrementAchievement(String achievementID, int numSteps) {
        note("incrementAchievement", achievementID, numSteps);
    }

    public static void showAchievements() { note("showAchievements"); }

    public static void showLeaderboards() { note("showLeaderboards"); }

    public static void showLeaderboard(String leaderboardID) {
        note("showLeaderboard", leaderboardID);
    }

    public static void showLeaderboardsAmazon() { note("showLeaderboardsAmazon"); }

    public static void showAchievementsAmazon() { note("showAchievementsAmazon"); }

    public static void showLeaderboardAmazon(String leaderboardID) {
        note("showLeaderboardAmazon", leaderboardID);
    }

    public static void submitScoreAmazon(String leaderboardID, long score) {
        note("submitScoreAmazon", leaderboardID, score);
    }

    public static void unlockAchievementAmazon(String achievementID) {
        note("unlockAchievementAmazon", achievementID);
    }

    // --- sharing ---

    public static void FacebookShare(String name, String link, String description, String caption,
                                     String imagePath) {
        note("FacebookShare", name, link, description, caption, imagePath);
    }

    public static void TwitterTweet(String tweet, String imagePath) {
        note("TwitterTweet", tweet, imagePath);
    }

    public static void ShareImage(String imagePath) { note("ShareImage", imagePath); }

    // --- ads ---

    public static void ShowBannerAd() { note("ShowBannerAd"); }

    public static void ShowBannerAd(int position) { note("ShowBannerAd", position); }

    public static void HideBannerAd() { note("HideBannerAd"); }

    public static void HideBannerAd(int position) { note("HideBannerAd", position); }

    public static void ShowBannerAdMP() { note("ShowBannerAdMP"); }

    public static void HideBannerAdMP() { note("HideBannerAdMP"); }

    public static void ShowFullscreenAdMP() { note("ShowFullscreenAdMP"); }

    public static void ShowFullscreenAdAM() { note("ShowFullscreenAdAM"); }

    public static void PreLoadFullscreenAdAM() { note("PreLoadFullscreenAdAM"); }

    public static void ShowPreLoadedFullscreenAdAM() { note("ShowPreLoadedFullscreenAdAM"); }

    public static void ShowFullscreenAd() { note("ShowFullscreenAd"); }

    public static void ShowPopUpAd() { note("ShowPopUpAd"); }

    public static void ShowFullscreenAdCB() { note("ShowFullscreenAdCB"); }

    public static void PreLoadFullscreenAdCB() { note("PreLoadFullscreenAdCB"); }

    public static void PreLoadVideoAdCB() { note("PreLoadVideoAdCB"); }

    public static void ShowVideoAdCB() { note("ShowVideoAdCB"); }

    public static void ShowRewardedVideoAdAC() { note("ShowRewardedVideoAdAC"); }

    public static void ShowRewardedVideoAdV(boolean incentivized) {
        note("ShowRewardedVideoAdV", incentivized);
    }

    public static void ShowBannerAdAmazon() { note("ShowBannerAdAmazon"); }

    public static void HideBannerAdAmazon() { note("HideBannerAdAmazon"); }

    public static void ShowInterstitialAdAmazon() { note("ShowInterstitialAdAmazon"); }

    public static void PreLoadVideoAd() { note("PreLoadVideoAd"); }

    /**
     * Plays the rewarded video as a phone does: its screen covers the game,
     * which goes to the background; when it closes the game comes back and
     * then the network grants the reward. All from a thread of the network's.
     */
    public static void ShowRewaredVideoAdAdmob() {
        note("ShowRewaredVideoAdAdmob");
        final boolean available = rewardedVideoAvailable;
        final long delay = rewardDelayMillis;
        Thread network = new Thread(() -> {
            try {
                if (!available) {
                    Thread.sleep(delay / 10);
                    AdMobAdsRewards.rewardNotAvailable();
                    return;
                }
                boolean covered = DesktopScreen.open("Rewarded video playing\u2026");
                print(ECHO_ALL, "[kit] rewarded video playing for " + delay + " ms");
                try {
                    Thread.sleep(delay);
                } finally {
                    if (covered) DesktopScreen.close();
                }
                // As on a phone, the network reports a moment after its screen closed.
                Thread.sleep(REWARD_AFTER_CLOSE_MILLIS);
                AdMobAdsRewards.giveReward();
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            } catch (UnsatisfiedLinkError e) {
                print(ECHO_PLAYER, "[kit] game library not loaded: " + e.getMessage());
            }
        }, "ad-network-reward");
        network.setDaemon(true);
        network.start();
    }

    // --- analytics ---

    public static void SetGAScreenName(String name) { note("SetGAScreenName", name); }

    public static void SetGADispatchInterval(int seconds) {
        note("SetGADispatchInterval", seconds);
    }

    public static void SendGAEvent(String category, String action, String label, long value) {
        note("SendGAEvent", category, action, label, value);
    }

    public static void SendLogEvent(String eventName) { note("SendLogEvent", eventName); }

    public static int SendLogEvent(String eventName, boolean timed) {
        note("SendLogEvent", eventName, timed);
        return 0;
    }

    public static void EndTimeLogEvent(String eventName) { note("EndTimeLogEvent", eventName); }
}
