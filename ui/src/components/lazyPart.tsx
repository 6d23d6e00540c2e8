/**
 * A screen that lives in a script chunk of its own: loaded on first use, or earlier by `load` (the frame
 * fetches every such chunk in the idle time after the first paint), and shown through a boundary, so a
 * chunk that fails to load leaves the error text in its place rather than a blank window.
 */
import { Component, lazy, Suspense, useState, type ComponentType, type ReactNode } from 'react';
import { text } from '../texts/page';

class PartBoundary extends Component<{ children: ReactNode; fallback: ReactNode }, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  override render() {
    if (this.state.failed) {
      return (
        <p className="part-failed" role="alert">
          {text.partFailed}
        </p>
      );
    }
    return <Suspense fallback={this.props.fallback}>{this.props.children}</Suspense>;
  }
}

export interface LazyPart<P extends object> {
  Part: (props: P) => ReactNode;
  /** Starts the chunk's download; resolves once it is loaded, or rejects with the loading failure. */
  load: () => Promise<unknown>;
}

/** `waiting` shows while the chunk is still on its way (nothing, unless given). */
export function lazyPart<P extends object>(
  importPart: () => Promise<ComponentType<P>>,
  waiting: ReactNode = null,
): LazyPart<P> {
  let loading: Promise<{ default: ComponentType<P> }> | null = null;
  let loaded: ComponentType<P> | null = null;
  const load = () =>
    (loading ??= importPart().then((part) => {
      loaded = part;
      return { default: part };
    }));
  const Lazy = lazy(load) as unknown as ComponentType<P>;
  const Part = (props: P) => {
    // A chunk already loaded (fetched in idle time) shows at once, without a round through Suspense. The
    // choice is made once per mounting, so a later render never swaps the component under its state.
    const [Shown] = useState(() => loaded ?? Lazy);
    return (
      <PartBoundary fallback={waiting}>
        <Shown {...props} />
      </PartBoundary>
    );
  };
  return { Part, load };
}
