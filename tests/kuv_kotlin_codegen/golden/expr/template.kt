"""a${x}b""";
"""""";
"""plain""";
"""cost: ${'$'}${price}""";
"""say "hi" ${a}${b}""";
"""q""${'"'}q""";
"""line1
line2""";
"""tab	here A B""";
"""ends with ${'"'}""";
