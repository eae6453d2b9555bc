{
    {}
    debugger;
    {
        ;
    }
}
