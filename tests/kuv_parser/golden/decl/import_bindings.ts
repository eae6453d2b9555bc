import { type as as x, "a-b" as ab } from "m";
