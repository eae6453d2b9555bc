// Every import and export form the dialect accepts.
import "./side-effect";
import {} from "./empty";
import def from "./default";
import * as everything from "./namespace";
import first, * as rest from "./default-and-namespace";
import other, { one, two as second, } from "./default-and-named";
import { "kebab-name" as kebab, default as fallback } from "./string-names";
import type Shape from "./type-default";
import type { Point, Size } from "./type-named";
import type * as Geometry from "./type-namespace";
import { type Color, type Palette as Colors, plain } from "./type-modifiers";
import { type as, type as as renamed } from "./type-words";
import type, { alsoType } from "./type-as-name";
import data from "./data.json" assert { type: "json" };

const meta: string = import.meta.url;
const lazy: Promise<Module> = import("./lazy");

export const answer: number = 42;
export let counter = 0, limit = 10;
export var legacy: string;
export function helper(x: number): number { return x * 2; }
export async function load(url: string): Promise<string> { return await fetch(url); }
export class Service {}
export abstract class Base { abstract run(): void; }
export enum Direction { Up = 1, Down, Left, Right }
export const enum Flags { None = 0, Read = 1 << 0, Write = 1 << 1 }
export interface Options { verbose?: boolean; depth: number }
export type Handler<T> = (value: T) => void;
export { one, second as two, plain as "plain-name" };
export type { Point as P };
export { type Color as C2, helper as default };
export {};
export * from "./reexport-all";
export * as grouped from "./reexport-namespace";
export * as "quoted name" from "./reexport-quoted";
export { x as y, "a b" as z } from "./reexport-named" assert { type: "json" };
export type { Size } from "./type-named";
export default class Main {}
