#include "Services/CameraHubWeb/Http/Door.h"

#include "Tests/Services/CameraHubWeb/Http/RecordedExchange.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace CameraHubWeb;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;

namespace {

const std::string token = "correct-horse-battery";

using Headers = std::map<std::string, std::string, std::less<>>;

class DoorTest : public testing::Test {
protected:
    DoorTest() {
        settings.hosts = {"desk", "desk.local"};
        settings.loginPage = "<p>login</p>";
        settings.wrongTokenPage = "<p>wrong</p>";
        settings.now = [this] { return now; };
    }

    void openDoor() {
        door = std::make_unique<Door>(settings, [](const std::shared_ptr<HttpExchange>& exchange) {
            exchange->send(textResponse(200, "text/plain", "inside"));
        });
    }

    std::shared_ptr<RecordedExchange> ask(const std::string& method, std::vector<std::string> segments, Headers headers,
                                          const std::string& body = "") {
        if (!door)
            openDoor();
        HttpRequest request;
        request.method = method;
        request.segments = std::move(segments);
        request.headers = std::move(headers);
        request.headers.try_emplace("host", "localhost:8080");
        request.body = body;
        request.peer = peer;
        auto exchange = std::make_shared<RecordedExchange>(std::move(request));
        door->handle(exchange);
        return exchange;
    }

    int statusOf(const Headers& headers, const std::string& method = "GET",
                 const std::vector<std::string>& segments = {"api", "cameras"}) {
        return ask(method, segments, headers)->answer->status;
    }

    std::shared_ptr<RecordedExchange> login(const std::string& given) {
        return ask("POST", {"login"}, {{"content-type", "application/x-www-form-urlencoded"}}, "token=" + given);
    }

    /// The cookie as the browser sends it.
    std::string loggedIn() {
        const std::string cookie = login(token)->header("Set-Cookie");
        return cookie.substr(0, cookie.find(';'));
    }

    Door::Settings settings;
    std::unique_ptr<Door> door;
    std::string peer = "192.0.2.7";
    std::chrono::steady_clock::time_point now;
};

TEST_F(DoorTest, WithoutATokenRequestsForThisMachineGoIn) {
    for (const char* const host : {"localhost", "LocalHost:8080", "127.0.0.1:8080", "192.168.1.5", "[::1]:8080",
                                   "[fe80::1]", "desk", "Desk.Local:8080", "desk.local."})
        EXPECT_EQ(statusOf({{"host", host}}), 200) << host;
}

TEST_F(DoorTest, WithoutATokenRequestsForOtherHostsAreMisdirected) {
    for (const char* const host :
         {"", "evil.example", "localhost.evil.example", "desk.evil.example", "desk:80:80", "desk:x", "::1", "[::1",
          "[desk]", "[::1]evil", "127.0.0.1.evil.example", ".", ":80", "1.2.3", "desk@evil.example"})
        EXPECT_EQ(statusOf({{"host", host}}), 421) << host;
    EXPECT_THAT(ask("GET", {}, {{"host", "evil.example"}})->body(), HasSubstr("urn:camera-hub:problem:misdirected"));
}

TEST_F(DoorTest, WithATokenTheHostDoesNotMatter) {
    settings.token = token;
    EXPECT_EQ(statusOf({{"host", "hub.example"}, {"authorization", "Bearer " + token}}), 200);
}

TEST_F(DoorTest, RequestsThatPagesOfOtherSitesMakeAreForbidden) {
    for (const char* const site : {"cross-site", "same-site", "else"}) {
        EXPECT_EQ(statusOf({{"sec-fetch-site", site}}), 403) << site;
        EXPECT_EQ(statusOf({{"sec-fetch-site", site}}, "POST"), 403) << site;
        EXPECT_EQ(statusOf({{"sec-fetch-site", site}}, "GET", {"page", "app.css"}), 403) << site;
    }
    for (const char* const site : {"same-origin", "none"})
        EXPECT_EQ(statusOf({{"sec-fetch-site", site}}), 200) << site;
}

TEST_F(DoorTest, ALinkOfAnotherSiteMayLeadToThePage) {
    const Headers visit{
        {"sec-fetch-site", "cross-site"}, {"sec-fetch-mode", "navigate"}, {"sec-fetch-dest", "document"}};
    EXPECT_EQ(statusOf(visit, "GET", {}), 200);
    EXPECT_EQ(statusOf(visit, "GET", {"login"}), 200);
    EXPECT_EQ(statusOf(visit, "POST", {}), 403);
    EXPECT_EQ(statusOf(visit, "GET", {"cameras", "x", "still.png"}), 403);
    Headers framed = visit;
    framed["sec-fetch-dest"] = "iframe";
    EXPECT_EQ(statusOf(framed, "GET", {}), 403);
}

TEST_F(DoorTest, APostOfAnotherOriginIsForbidden) {
    const auto post = [this](const char* origin, const char* host) {
        return statusOf({{"origin", origin}, {"host", host}}, "POST");
    };
    EXPECT_EQ(post("http://localhost:8080", "localhost:8080"), 200);
    EXPECT_EQ(post("http://LOCALHOST", "localhost:80"), 200);
    EXPECT_EQ(post("https://desk:443", "desk"), 200);
    EXPECT_EQ(post("http://localhost:8081", "localhost:8080"), 403);
    EXPECT_EQ(post("http://evil.example", "localhost:8080"), 403);
    EXPECT_EQ(post("https://desk:80", "desk"), 403);
    EXPECT_EQ(post("null", "localhost:8080"), 403);
    EXPECT_EQ(post("ftp://localhost:8080", "localhost:8080"), 403);
    EXPECT_EQ(statusOf({{"origin", "http://evil.example"}}, "DELETE"), 403);
    EXPECT_EQ(statusOf({{"origin", "http://evil.example"}}, "GET"), 200);
}

TEST_F(DoorTest, WithoutATokenThereIsNoLogin) {
    EXPECT_EQ(ask("GET", {"login"}, {})->body(), "inside");
    EXPECT_EQ(login("x")->body(), "inside");
}

TEST_F(DoorTest, TheTokenLetsIn) {
    settings.token = token;
    EXPECT_EQ(statusOf({{"authorization", "Bearer " + token}}), 200);
    EXPECT_EQ(statusOf({{"authorization", "bearer  " + token}}), 200);
    EXPECT_EQ(statusOf({{"authorization", "Basic YW55OmNvcnJlY3QtaG9yc2UtYmF0dGVyeQ=="}}), 200); // any:
    EXPECT_EQ(statusOf({{"authorization", "Basic OmNvcnJlY3QtaG9yc2UtYmF0dGVyeQ=="}}), 200);     // :
}

TEST_F(DoorTest, NothingElseLetsIn) {
    settings.token = token;
    for (const std::string given : {"", "Bearer", "Bearer ", "Bearer x", "Basic", "Basic x",
                                    "Basic ====", "Basic eA==", "Digest x", "Basic Y29ycmVjdC1ob3JzZS1iYXR0ZXJ5"}) {
        openDoor(); // none of them is counted
        EXPECT_EQ(statusOf({{"authorization", given}}), 401) << given;
    }
    EXPECT_EQ(statusOf({{"authorization", token}}), 401);
    EXPECT_EQ(statusOf({{"authorization", "Bearer " + token + "x"}}), 401);
    EXPECT_EQ(statusOf({{"authorization", "Bearer " + token.substr(1)}}), 401);
    EXPECT_EQ(statusOf({{"cookie", "camera_hub_session=" + token}}), 401);
    const auto exchange = ask("GET", {"api", "cameras"}, {});
    EXPECT_EQ(exchange->answer->status, 401);
    EXPECT_THAT(exchange->header("WWW-Authenticate"), HasSubstr("Bearer realm=\"camera-hub-web\", Basic realm="));
    EXPECT_THAT(exchange->body(), HasSubstr("urn:camera-hub:problem:unauthorized"));
}

TEST_F(DoorTest, SomePathsNeedNoToken) {
    settings.token = token;
    EXPECT_EQ(statusOf({}, "GET", {"page", "app.css"}), 200);
    EXPECT_EQ(statusOf({}, "GET", {"healthz"}), 200);
    EXPECT_EQ(statusOf({}, "GET", {}), 401);
    EXPECT_EQ(statusOf({}, "GET", {"pages"}), 401);
    EXPECT_EQ(statusOf({}, "GET", {"api", "page"}), 401);
    EXPECT_EQ(statusOf({}, "GET", {""}), 401);
}

TEST_F(DoorTest, ABrowserIsSentToTheLogin) {
    settings.token = token;
    const auto exchange = ask("GET", {}, {{"accept", "text/html,*/*;q=0.8"}});
    EXPECT_EQ(exchange->answer->status, 303);
    EXPECT_EQ(exchange->header("Location"), "/login");
    EXPECT_EQ(statusOf({{"accept", "text/html"}}, "POST"), 401);
    EXPECT_EQ(statusOf({{"accept", "text/html"}, {"authorization", "Bearer x"}}), 401);
}

TEST_F(DoorTest, TheLoginShowsItsPages) {
    settings.token = token;
    const auto exchange = ask("GET", {"login"}, {});
    EXPECT_EQ(exchange->body(), "<p>login</p>");
    EXPECT_EQ(exchange->header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(exchange->header("Cache-Control"), "no-store");
    HttpRequest wrong;
    wrong.method = "GET";
    wrong.segments = {"login"};
    wrong.query = {{"wrong", ""}};
    RecordedExchange shown(wrong);
    door->handle(std::shared_ptr<HttpExchange>(std::shared_ptr<void>(), &shown));
    EXPECT_EQ(shown.body(), "<p>wrong</p>");
    EXPECT_EQ(ask("GET", {"logout"}, {})->header("Allow"), "POST, OPTIONS");
}

TEST_F(DoorTest, ALoginLastsUntilTheLogout) {
    settings.token = token;
    const auto exchange = login("+" + token + "%0A");
    EXPECT_EQ(exchange->answer->status, 303);
    EXPECT_EQ(exchange->header("Location"), "/");
    EXPECT_THAT(exchange->header("Set-Cookie"), MatchesRegex("camera_hub_session=[0-9a-f]{64}; Path=/; "
                                                             "Max-Age=2592000; HttpOnly; SameSite=Strict"));
    const std::string cookie = "a=b; " + loggedIn() + "; c";
    EXPECT_EQ(statusOf({{"cookie", cookie}}), 200);
    const auto out = ask("POST", {"logout"}, {{"cookie", cookie}});
    EXPECT_EQ(out->answer->status, 303);
    EXPECT_EQ(out->header("Location"), "/login");
    EXPECT_THAT(out->header("Set-Cookie"), HasSubstr("camera_hub_session=; Path=/; Max-Age=0"));
    EXPECT_EQ(statusOf({{"cookie", cookie}}), 401);
}

TEST_F(DoorTest, ALoginEndsAfterThirtyDays) {
    settings.token = token;
    const std::string cookie = loggedIn();
    now += std::chrono::hours(24 * 30) - std::chrono::seconds(1);
    EXPECT_EQ(statusOf({{"cookie", cookie}}), 200);
    now += std::chrono::seconds(1);
    EXPECT_EQ(statusOf({{"cookie", cookie}}), 401);
}

TEST_F(DoorTest, CookiesOfTlsStayThere) {
    settings.token = token;
    settings.isTls = true;
    EXPECT_THAT(login(token)->header("Set-Cookie"), HasSubstr("; Secure"));
}

TEST_F(DoorTest, ALoginWithAWrongTokenLeadsBack) {
    settings.token = token;
    const auto exchange = login("x");
    EXPECT_EQ(exchange->answer->status, 303);
    EXPECT_EQ(exchange->header("Location"), "/login?wrong");
    EXPECT_EQ(exchange->header("Set-Cookie"), "");
    EXPECT_EQ(login("%zz")->answer->status, 400);
    EXPECT_EQ(ask("POST", {"login"}, {{"content-type", "application/json"}}, "{}")->answer->status, 415);
}

TEST_F(DoorTest, ManyWrongTokensCloseTheDoorForAMinute) {
    settings.token = token;
    const std::string cookie = loggedIn();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(statusOf({{"authorization", "Bearer x"}}), 401);
        EXPECT_EQ(login("x")->answer->status, 303);
        now += std::chrono::seconds(1);
    }
    const auto refused = ask("GET", {"api"}, {{"authorization", "Bearer " + token}});
    EXPECT_EQ(refused->answer->status, 429);
    EXPECT_EQ(refused->header("Retry-After"), "55");
    EXPECT_EQ(login(token)->answer->status, 429);
    EXPECT_EQ(statusOf({}), 401);
    EXPECT_EQ(statusOf({{"cookie", cookie}}), 200);
    peer = "192.0.2.8";
    EXPECT_EQ(statusOf({{"authorization", "Bearer " + token}}), 200);
    peer = "192.0.2.7";
    now += std::chrono::seconds(55);
    EXPECT_EQ(statusOf({{"authorization", "Bearer " + token}}), 200);
}

} // namespace
