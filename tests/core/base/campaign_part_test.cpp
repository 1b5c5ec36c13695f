// What the layers hang on a campaign: parts it owns and parts someone else owns and installs, found alike.
#include "core/base/campaign.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qor {
namespace {

// A part that notes its going; it goes with its campaign current (CurrentCampaign stops the program
// otherwise).
class NotingPart : public CampaignPart {
 public:
  // The vector is borrowed and written to from the destructor, so it must outlive the part and the
  // campaign that owns it.
  NotingPart(std::vector<std::string>* gone, std::string name) : gone_(gone), name_(std::move(name)) {}
  ~NotingPart() override {
    (void)CurrentCampaign();
    // Runs on destruction, so the order of names in the vector is the order in which the parts
    // went.
    gone_->push_back(name_);
  }

 private:
  std::vector<std::string>* gone_;
  std::string name_;
};

// Parts are looked up by their type, so two distinct types are needed for two noting parts to hang
// on one campaign.
class FirstPart : public NotingPart {
 public:
  using NotingPart::NotingPart;
};
class SecondPart : public NotingPart {
 public:
  using NotingPart::NotingPart;
};
class Service : public CampaignPart {};

TEST(CampaignPartTest, OwnedPartsGoLastAttachedFirstAndInstalledOnesStayWithTheirOwner) {
  std::vector<std::string> gone;
  // Declared outside the block so that it outlives the campaign, which keeps a plain pointer to it
  // and does not delete it.
  Service service;
  {
    Campaign campaign;
    // Locals go in reverse order, so this scope has already ended when the campaign's destructor
    // runs.
    CampaignScope scope(campaign);
    FirstPart& first = campaign.Attach(std::make_unique<FirstPart>(&gone, "first"));
    EXPECT_EQ(campaign.Install(&service), nullptr);
    SecondPart& second = campaign.Attach(std::make_unique<SecondPart>(&gone, "second"));
    EXPECT_EQ(campaign.Find<FirstPart>(), &first);
    EXPECT_EQ(campaign.Find<SecondPart>(), &second);
    EXPECT_EQ(campaign.Find<Service>(), &service);
  }
  // The parts were attached as first, then second, and go the other way round, so a part may lean
  // on those attached before it.
  EXPECT_EQ(gone, (std::vector<std::string>{"second", "first"}));
}

TEST(CampaignPartTest, InstallingReplacesTheInstalledPartAndNullTakesItAway) {
  Campaign campaign;
  CampaignScope scope(campaign);
  Service lower;
  Service upper;
  EXPECT_EQ(campaign.Find<Service>(), nullptr);
  EXPECT_EQ(campaign.Install(&lower), nullptr);
  // Install hands back the part it displaces, so a caller can put the earlier one back later.
  EXPECT_EQ(campaign.Install(&upper), &lower);
  EXPECT_EQ(campaign.Find<Service>(), &upper);
  // A bare nullptr carries no part type, so the type has to be named for the campaign to know
  // which place to empty.
  EXPECT_EQ(campaign.Install<Service>(nullptr), &upper);
  EXPECT_EQ(campaign.Find<Service>(), nullptr);
  EXPECT_EQ(campaign.Install<Service>(nullptr), nullptr);
}

TEST(CampaignPartTest, ACampaignThatSharesAnothersServicesFindsItsInstalledPartsButNotItsOwnedOnes) {
  std::vector<std::string> gone;
  Campaign campaign;
  CampaignScope scope(campaign);
  Service service;
  campaign.Install(&service);
  campaign.Attach(std::make_unique<FirstPart>(&gone, "first"));
  {
    Campaign loader;
    loader.ShareServices(campaign);
    EXPECT_EQ(loader.Find<Service>(), &service);
    EXPECT_EQ(loader.Find<FirstPart>(), nullptr);
  }
  // The loader has ended by now. Its end neither took the shared service away nor destroyed the
  // part that the other campaign owns.
  EXPECT_EQ(campaign.Find<Service>(), &service);
  EXPECT_TRUE(gone.empty());
  // The service was declared after the campaign and so is destroyed before it. Taking it out here
  // keeps the campaign from holding a dangling pointer while it goes.
  campaign.Install<Service>(nullptr);
}

template <int N>
class NumberedPart : public CampaignPart {};

// More part types than the campaign keeps at hand, so some share a place there: asked for in turn, in
// either order, each answers its own part, and a part taken away is no longer found.
TEST(CampaignPartTest, ManyPartTypesAskedForInTurnEachFindTheirOwnPart) {
  Campaign campaign;
  CampaignScope scope(campaign);
  std::vector<CampaignPart*> attached;
  // A plain function pointer can hold the captureless lambda assigned below, which lets the list
  // of types be reused outside the template lambda that knows it.
  std::vector<CampaignPart*> (*find_all)(const Campaign&) = nullptr;
  [&]<int... N>(std::integer_sequence<int, N...>) {
    (attached.push_back(&campaign.Attach(std::make_unique<NumberedPart<N>>())), ...);
    find_all = [](const Campaign& c) { return std::vector<CampaignPart*>{c.Find<NumberedPart<N>>()...}; };
  }(std::make_integer_sequence<int, 40>{});
  for (int round = 0; round < 3; ++round) EXPECT_EQ(find_all(campaign), attached) << round;
  std::vector<CampaignPart*> backwards;
  [&]<int... N>(std::integer_sequence<int, N...>) {
    ((backwards.push_back(campaign.Find<NumberedPart<39 - N>>())), ...);
  }(std::make_integer_sequence<int, 40>{});
  // The lookups ran from type 39 down to type 0, so the result must be the attached list read from
  // its end.
  EXPECT_EQ(backwards, std::vector<CampaignPart*>(attached.rbegin(), attached.rend()));

  Service service;
  campaign.Install(&service);
  EXPECT_EQ(campaign.Find<Service>(), &service);
  // One more type coming in, and going again below, must not change what the forty others answer.
  EXPECT_EQ(find_all(campaign), attached);
  campaign.Install<Service>(nullptr);
  EXPECT_EQ(campaign.Find<Service>(), nullptr);
  EXPECT_EQ(find_all(campaign), attached);
}

TEST(CampaignPartDeathTest, APartCannotBeAttachedTwiceNorInstalledOverAnOwnedOne) {
  // In this style the child process runs the test binary anew up to the death statement, instead
  // of going on from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<std::string> gone;
  EXPECT_DEATH(
      {
        Campaign campaign;
        campaign.Attach(std::make_unique<FirstPart>(&gone, "first"));
        campaign.Attach(std::make_unique<FirstPart>(&gone, "again"));
      },
      "attached twice");
  // The second object is a different one but of the same type, so it competes for the place of the
  // owned part.
  EXPECT_DEATH(
      {
        Campaign campaign;
        FirstPart& owned = campaign.Attach(std::make_unique<FirstPart>(&gone, "first"));
        FirstPart other(&gone, "other");
        campaign.Install(&other);
        (void)owned;
      },
      "in place of one the campaign owns");
}

}  // namespace
}  // namespace qor
