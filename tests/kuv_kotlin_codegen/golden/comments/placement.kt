// lead
debugger; // trail
/* block */ debugger;
{
// inside
}
{
    debugger; /* after */ 
// before brace
}
