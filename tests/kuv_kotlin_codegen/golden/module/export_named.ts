export { a, b, };
export { a, b };
export {};
export { a as b } from "m";
export * as ns from "m";
export * from "m";
