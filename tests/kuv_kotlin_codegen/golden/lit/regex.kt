"ab+c".toRegex(mutableSetOf(RegexOption.IGNORE_CASE));
"x".toRegex();
"x".toRegex(mutableSetOf(RegexOption.IGNORE_CASE, RegexOption.MULTILINE, RegexOption.DOT_MATCHES_ALL));
"x".toRegex(mutableSetOf(RegexOption.IGNORE_CASE));
"x".toRegex();
"\\d+\\\$".toRegex();
"\"q\"".toRegex();
