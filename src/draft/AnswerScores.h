#pragma once

#include "draft/Draft.h"

#include <vector>

class MemTable;

// Every question's score of an answers table (AnswersTable's fields), read
// as stored, in the table's order: what a draft keeps.
std::vector<Draft::Score> AnswerScores(const MemTable& answers);
