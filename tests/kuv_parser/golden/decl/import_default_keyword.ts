import { default } from "m";
