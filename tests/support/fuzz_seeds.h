// What the fuzz targets that read whole files, messages or saved objects share with the seeds kept for them:
// the data the campaign target loads, the input layouts of the data-file, resource-text and message targets,
// and the seed inputs, built by the tests' own fixtures (tests/fuzz/corpus holds what WriteFuzzSeeds wrote).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/synthetic_campaign.h"

namespace qor::test {

struct FuzzSeed {
  std::string target;  // the fuzz target's name (its corpus folder)
  std::string name;    // the file name in that folder
  std::vector<uint8_t> bytes;
};

// ---- campaign: a whole saved campaign, read by the real classes ----
// A small generated galaxy, so a saved campaign stays a few tens of kilobytes.
install::CampaignData FuzzCampaignData();

// ---- data_file: one data file of the campaign's release replaced by the input ----
// The files the loaders read, by name text id: the type database's seed lists in load order, then the
// rules tables in load order. An input's first byte picks one (modulo the count); the rest is its bytes.
const std::vector<uint16_t>& DataFileFuzzSlots();

// ---- resource_text: the texts and RCDATA resources of the resource modules ----
// The input is a run of resources, each: a kind byte, a 16-bit id offset, a 16-bit length (little
// endian), then that many bytes (fewer when the input ends first). The kind picks where the id counts
// from: kinds 0 and 1 the advisor tables of sides 1 and 2 (0x6000, 0x6800), any other the id itself.
struct FuzzResource {
  uint16_t id = 0;
  std::vector<uint8_t> bytes;
};
std::vector<FuzzResource> DecodeFuzzResources(const uint8_t* data, size_t size);
// The input that decodes to the resources, each given as (kind, offset, bytes).
struct FuzzResourceSpec {
  uint8_t kind;
  uint16_t offset;
  std::vector<uint8_t> bytes;
};
std::vector<uint8_t> EncodeFuzzResources(const std::vector<FuzzResourceSpec>& resources);

// ---- message: a message as the link receives it, its type id (two bytes) before its saved form ----

// ---- the saved forms of the game_root, system, side, object_tree and saved_event targets ----
// Objects, trees, campaigns and events made by the fixtures and saved as each target reads them, so every
// target's kept corpus reaches its round trip.

// ---- pe_module, icon_image, version_block, font_face: PE files, cursor and icon images, version blocks
// and font files ----
// Made with the PE image builder (install/pe_image_builder.h) and the TrueType builder
// (support/true_type_builder.h); the icon_image input is a 16-bit group length, the group, then the image
// bytes.
void ModuleFuzzSeeds(std::vector<FuzzSeed>& seeds);

// ---- advisor_world_model, ai_evaluation_set, ai_character_agents, ai_posture, ai_records: the AI models'
// saved forms ----
// The advisor's light model after a pass and while building, the four evaluation sets each alone, an agent
// and a posture (alone and in its system record) of each kind, the task-record pool and a list of task
// targets; 0 (and why) when the game they are built over did not set up.
int AiModelFuzzSeeds(std::vector<FuzzSeed>& seeds, std::string* failure);

// Every seed of the targets above; empty (and why) when a fixture failed.
std::vector<FuzzSeed> BuildFuzzSeeds(std::string* failure = nullptr);
// Writes them under dir/<target>/<name>; answers 1 when every file was written.
int WriteFuzzSeeds(const std::filesystem::path& dir, std::string* failure = nullptr);
// Writes the seeds given so; for the seeds of targets above the simulation, which their own support builds.
int WriteFuzzSeedFiles(const std::filesystem::path& dir, const std::vector<FuzzSeed>& seeds,
                       std::string* failure = nullptr);

}  // namespace qor::test
