#pragma once
// Whether the program wants the work in hand stopped: a quit asked for while
// the data folder loads. The loaders ask stop_requested() between files and
// every so often inside a long decode, and give up quietly when it says yes;
// they know nothing of windows or events. The program installs the question
// for the time of the loading. Without one installed the answer is no.

// Answers whether to stop; the program's own, asked on the main thread.
using stop_question = bool (*)(void* context);

// While one lives, stop_requested() asks its question. Scopes do not nest:
// a new one replaces the question until it ends, when there is none again.
class stop_question_scope {
public:
    stop_question_scope(stop_question question, void* context);
    ~stop_question_scope();
    stop_question_scope(const stop_question_scope&) = delete;
    stop_question_scope& operator=(const stop_question_scope&) = delete;
};

// Asks the installed question. Once it has answered yes, the answer stays yes
// (without asking again) until the scope ends.
bool stop_requested();
