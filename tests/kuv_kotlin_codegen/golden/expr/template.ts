`a${x}b`;
``;
`plain`;
`cost: $${price}`;
`say "hi" ${a}${b}`;
`q"""q`;
`line1
line2`;
`tab\there \u0041 \x42`;
`ends with "`;
